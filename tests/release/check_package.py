#!/usr/bin/env python3
"""usage: check_package.py CPackConfig.cmake BUILT.exe REPRODUCED.exe

Makes the release package with CPack from the build's CPackConfig.cmake, as
scripts/release.sh does, into a temporary folder, unpacks it and checks it:
its name carries the version of the program's version record; it holds one
folder of the same name with Keyloom.exe, README.txt and SHA256SUMS and nothing
else; SHA256SUMS gives the SHA-256 of each of the other two; Keyloom.exe is byte
for byte the program of the build and that of a second build elsewhere
(REPRODUCED.exe, made by reproduce.sh); README.txt opens in Notepad on any
Windows (UTF-8 with a byte order mark, CR LF line ends) and names the version.
Prints every problem found and exits 1 when there is any.
"""

import hashlib
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

import pefile

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from verdict import report  # noqa: E402  the checks' shared ending, found beside them

FILES = ["Keyloom.exe", "README.txt", "SHA256SUMS"]
UTF8_BOM = b"\xef\xbb\xbf"


def program_version(exe):
    fixed = pefile.PE(str(exe)).VS_FIXEDFILEINFO[0]
    return ".".join(str(number) for number in (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                               fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF))


def make_package(config, folder):
    """The one zip CPack makes from `config` in `folder`."""
    subprocess.run(["cpack", "--config", str(config), "-B", str(folder)], check=True, stdout=subprocess.DEVNULL)
    packages = sorted(folder.glob("*.zip"))
    if len(packages) != 1:
        sys.exit(f"FAIL: CPack made {[package.name for package in packages]}, expected one zip")
    return packages[0]


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def checksum_problems(files):
    """SHA256SUMS must list every other file once, with its hash, as sha256sum -c reads it."""
    listed = {}
    for line in files["SHA256SUMS"].decode("ascii").splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    problems = [f"SHA256SUMS lists {sorted(listed)}, expected {FILES[:2]}"] if sorted(listed) != FILES[:2] else []
    return problems + [f"SHA256SUMS: {name} is listed as {digest}, its SHA-256 is {sha256(files[name])}"
                       for name, digest in listed.items() if name in files and digest != sha256(files[name])]


def guide_problems(guide, version):
    problems = []
    if not guide.startswith(UTF8_BOM):
        problems.append("README.txt does not start with the UTF-8 byte order mark")
    if guide.count(b"\n") != guide.count(b"\r\n"):
        problems.append("README.txt has line ends other than CR LF")
    try:
        first_line = guide.removeprefix(UTF8_BOM).decode("utf-8").splitlines()[0]
    except (UnicodeDecodeError, IndexError):
        return problems + ["README.txt is no UTF-8 text"]
    if first_line != f"Keyloom {version}":
        problems.append(f"README.txt begins {first_line!r}, expected 'Keyloom {version}'")
    return problems


def package_problems(package, built, reproduced):
    version = program_version(built)
    top = f"Keyloom-{version}-win32"
    if package.name != top + ".zip":
        return [f"package named {package.name}, expected {top}.zip"]
    with zipfile.ZipFile(package) as archive:
        names = sorted(info.filename for info in archive.infolist() if not info.is_dir())
        expected = sorted(f"{top}/{name}" for name in FILES)
        if names != expected:
            return [f"package holds {names}, expected {expected}"]
        files = {name: archive.read(f"{top}/{name}") for name in FILES}
    problems = checksum_problems(files)
    for what, exe in (("the build's program", built), ("the program of the second build", reproduced)):
        if files["Keyloom.exe"] != exe.read_bytes():
            problems.append(f"Keyloom.exe in the package differs from {what} ({exe})")
    return problems + guide_problems(files["README.txt"], version)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__.splitlines()[0])
    config, built, reproduced = (Path(argument) for argument in argv[1:])
    with tempfile.TemporaryDirectory(prefix="keyloom-package.") as folder:
        package = make_package(config, Path(folder))
        problems = package_problems(package, built, reproduced)
    report(package.name, problems, f"{package.name}: {', '.join(FILES)}; checksums, program and guide as expected")


if __name__ == "__main__":
    main(sys.argv)
