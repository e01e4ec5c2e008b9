#!/usr/bin/env python3
"""usage: check_lean_link.py Keyloom.map

Reads the linker's map of Keyloom.exe and fails when the program links one of
the static runtime's pieces that cost much for what the program gets from them.
For each it names the chain of files and symbols that pulled it in, from the
program's own code, and the way around it.
"""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from verdict import report  # noqa: E402  the checks' shared ending, found beside them

# (archive member, what it is, what to do instead)
HEAVY_MEMBERS = [
    (r"libstdc\+\+\.a\(cp-demangle\.o\)", "the C++ runtime's demangler (about 45 KiB)",
     "it comes with the runtime's verbose terminate handler, which app/TerminateHandler.cpp replaces"),
    (r"libmingwex\.a\(.*mingw_pformatw?\.o\)", "the C runtime's printf family (about 28 KiB)",
     "std::to_wstring, std::to_string of a floating-point number, swprintf and the like format through "
     "it; format integers with user32's wsprintfW or std::to_chars"),
    (r"libstdc\+\+\.a\((ios_init|locale_init|globals_io)\.o\)", "iostreams and locales (hundreds of KiB)",
     "<iostream> and string streams bring them; show text with the window functions"),
]

SECTION_START = "Archive member included to satisfy reference by file (symbol)"
SECTION_ENDS = ("Discarded input sections", "Allocating common symbols", "Memory Configuration")


def included_members(map_text):
    """{member: (the file that referred to it, the symbol)} for every archive member linked."""
    lines = map_text.split(SECTION_START, 1)[-1].splitlines()
    members = {}
    for index, line in enumerate(lines):
        if line.startswith(SECTION_ENDS):
            break
        if line and not line[0].isspace() and index + 1 < len(lines):
            reason = re.match(r"\s*(\S+) \((.*)\)$", lines[index + 1])
            if reason:
                members[line.strip()] = reason.groups()
    return members


def short(path):
    """A library member or object file without its folders."""
    return re.sub(r"\S*/", "", path)


def pulled_in_by(member, members):
    """'Unit1.cpp.obj (symbol) -> libx.a(a.o) (symbol) -> ...': who asked for `member`,
    back to the first file that is no library member."""
    chain, seen = [], set()
    while member in members and member not in seen:
        seen.add(member)
        referrer, symbol = members[member]
        chain.insert(0, f"{short(referrer)} ({symbol})")
        member = referrer
    return " -> ".join(chain)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.splitlines()[0])
    with open(argv[1], encoding="utf-8", errors="replace") as map_file:
        members = included_members(map_file.read())
    if not members:
        sys.exit(f"FAIL {argv[1]}: no archive members listed; is this a GNU ld map?")
    problems = [f"links {what}: {short(member)}, pulled in by {pulled_in_by(member, members)}; {instead}"
                for pattern, what, instead in HEAVY_MEMBERS
                for member in members if re.search(pattern, member)]
    report("Keyloom.exe", problems, f"Keyloom.exe: {len(members)} runtime members linked, none of the heavy ones")


if __name__ == "__main__":
    main(sys.argv)
