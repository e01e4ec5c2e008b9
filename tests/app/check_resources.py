#!/usr/bin/env python3
"""usage: check_resources.py Keyloom.exe

Reads the built program's resources back: the icon MAINICON, the manifest and
the version record. The names and numbers expected are written here, not read
from app/version.h or desktop/ProgramName.h, which the resource script is built
from: a wrong value there must fail. Prints every problem found and exits 1 when there is any.
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from verdict import report  # noqa: E402  the checks' shared ending, found beside them

try:
    import pefile
except ImportError:
    sys.exit("check_resources.py needs the pefile module: Debian's python3-pefile "
             "(scripts/setup.sh installs it) for the interpreter in /usr/bin")

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = (
    pefile.RESOURCE_TYPE[name] for name in ("RT_ICON", "RT_GROUP_ICON", "RT_VERSION", "RT_MANIFEST"))
RUSSIAN = 0x0419
CODE_PAGE = 1251
VOS_NT_WINDOWS32, VFT_APP = 0x00040004, 1

ICON_NAME = "MAINICON"
ICON_SIZES = [128, 96, 72, 64, 48, 32, 24, 16]
ICON_BITS = 32
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_RGBA = 6  # the IHDR colour type of red, green, blue and alpha samples
# What a 32-bit image decodes to: a bitmap of 32 bits a pixel, or a PNG of 8-bit
# red, green, blue and alpha samples.
ICON_PIXELS = f"{ICON_BITS} bits a pixel (RGBA)"

PROGRAM_NAME = "Keyloom"
MAKER_NAME = "Weftline Studio"
FILE_VERSION = (1, 2, 0, 0)
# The product's text deliberately differs from its fixed version.
PRODUCT_VERSION = (1, 2, 0, 0)
PRODUCT_VERSION_TEXT = "1.0.0.0"

ASM = "{urn:schemas-microsoft-com:asm.v1}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
ANY_VALUE = object()
# (what, path from <assembly>, expected attributes)
MANIFEST_IDENTITIES = [
    ("the program's own identity", f"{ASM}assemblyIdentity",
     {"type": "win32", "name": ANY_VALUE, "version": "1.0.0.0", "processorArchitecture": "*"}),
    ("the Common-Controls dependency",
     f"{ASM}dependency/{ASM}dependentAssembly/{ASM}assemblyIdentity"
     "[@name='Microsoft.Windows.Common-Controls']",
     {"type": "win32", "version": "6.0.0.0", "processorArchitecture": "*",
      "publicKeyToken": "6595b64144ccf1df", "language": "*"}),
]
SUPPORTED_OS = {
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}

# (setting, its namespace, expected text): the program scales itself to each
# display's dpi, so Windows must not stretch it.
DPI_SETTINGS = [
    ("dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true/pm"),
    ("dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2, PerMonitor"),
]


def resources(pe, type_id):
    """{name or id: {language: data}} for one resource type."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in directory.entries if directory else []:
        if type_entry.id != type_id:
            continue
        for entry in type_entry.directory.entries:
            key = str(entry.name) if entry.name is not None else entry.id
            found[key] = {
                language.id: pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                for language in entry.directory.entries}
    return found


def find_resource(pe, type_id, key, language, what):
    """(data, problems): the one resource asked for, or why it is not there."""
    languages = resources(pe, type_id).get(key)
    if languages is None:
        return None, [f"{what}: no such resource"]
    if language not in languages:
        found = ", ".join(f"0x{found:04x}" for found in languages)
        return None, [f"{what}: language 0x{language:04x} expected, found {found}"]
    return languages[language], []


# --- the icon ---

def group_icon_entries(group):
    """GRPICONDIRENTRY rows: (size, bit count, bytes, icon id); a size of 0 means 256."""
    _reserved, _type, count = struct.unpack_from("<HHH", group)
    rows = []
    for index in range(count):
        width, _height, _colours, _reserved, _planes, bits, size_in_bytes, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * index)
        rows.append((width or 256, bits, size_in_bytes, icon_id))
    return rows


def decode_icon_image(data):
    """(width, height, pixel format, alpha(x, y) or None) of a PNG or a DIB icon
    image; the format is ICON_PIXELS for a 32-bit image, and only such an image
    has an alpha."""
    if data.startswith(PNG_SIGNATURE):
        return decode_png(data)
    header_size, width, height, _planes, bits = struct.unpack_from("<IiiHH", data)
    # The DIB's height counts the colour bitmap and the AND mask below it.
    height //= 2
    if bits != ICON_BITS:
        return width, height, f"{bits} bits a pixel", None

    def alpha(x, y):  # rows are stored bottom-up, 4 bytes a pixel
        return data[header_size + ((height - 1 - y) * width + x) * 4 + 3]
    return width, height, ICON_PIXELS, alpha


def png_chunks(data):
    """(type, data) of each chunk after the signature."""
    offset = len(PNG_SIGNATURE)
    while offset + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, offset)
        yield kind, data[offset + 8:offset + 8 + length]
        offset += 12 + length


def decode_png(data):
    """As decode_icon_image, for a PNG without interlace."""
    chunks = list(png_chunks(data))
    header = dict(chunks).get(b"IHDR")
    if header is None:
        return 0, 0, "a PNG without header", None
    width, height, depth, colour_type, _compression, _filter, interlace = struct.unpack(">IIBBBBB", header)
    if (depth, colour_type) != (8, PNG_RGBA):
        return width, height, f"PNG colour type {colour_type} of {depth}-bit samples", None
    if interlace:
        return width, height, "an interlaced PNG", None
    pixels = unfiltered_rows(zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT")),
                             width * 4, height, 4)

    def alpha(x, y):
        return pixels[y][x * 4 + 3]
    return width, height, ICON_PIXELS, alpha


def unfiltered_rows(scanlines, stride, height, bytes_per_pixel):
    """PNG rows of `stride` bytes with the filter byte before each undone."""
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = scanlines[start], bytearray(scanlines[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - bytes_per_pixel] if i >= bytes_per_pixel else 0
            up_left = previous[i - bytes_per_pixel] if i >= bytes_per_pixel else 0
            row[i] = (row[i] + png_predictor(kind, left, previous[i], up_left)) & 0xFF
        rows.append(bytes(row))
        previous = row
    return rows


def png_predictor(kind, left, up, up_left):
    if kind == 4:  # Paeth: whichever neighbour is nearest to left + up - up_left
        guess = left + up - up_left
        return min((left, up, up_left), key=lambda value: abs(guess - value))
    return {0: 0, 1: left, 2: up, 3: (left + up) // 2}[kind]


def drawing_problems(what, size, alpha):
    """Catches an image with its alpha channel lost: blank, or an opaque square."""
    corners = [(0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1)]
    problems = []
    if all(alpha(x, y) == 255 for x, y in corners):
        problems.append(f"{what}: all four corners opaque; the key cap's round corners are lost")
    if alpha(size // 2, size // 2) != 255:
        problems.append(f"{what}: centre not opaque (alpha {alpha(size // 2, size // 2)})")
    return problems


def icon_image_problems(pe, size, bits, size_in_bytes, icon_id):
    what = f"icon image {icon_id} ({size} px)"
    data, problems = find_resource(pe, RT_ICON, icon_id, RUSSIAN, what)
    if data is None:
        return problems
    if bits != ICON_BITS:
        problems.append(f"{what}: the group lists {bits} bits a pixel, expected {ICON_BITS}")
    if size_in_bytes != len(data):
        problems.append(f"{what}: the group lists {size_in_bytes} bytes, the image has {len(data)}")
    width, height, pixels, alpha = decode_icon_image(data)
    if (width, height, pixels) != (size, size, ICON_PIXELS):
        problems.append(f"{what}: decodes to {width}x{height} with {pixels}, "
                        f"expected {size}x{size} with {ICON_PIXELS}")
    else:
        problems += drawing_problems(what, size, alpha)
    return problems


def icon_problems(pe):
    group, problems = find_resource(pe, RT_GROUP_ICON, ICON_NAME, RUSSIAN, f"icon group {ICON_NAME}")
    if group is None:
        return problems
    entries = group_icon_entries(group)
    sizes = [size for size, *_ in entries]
    if sizes != ICON_SIZES:
        problems.append(f"icon group {ICON_NAME}: sizes {sizes}, expected {ICON_SIZES}")
    for entry in entries:
        problems += icon_image_problems(pe, *entry)
    return problems


# --- the manifest ---

def attribute_problems(what, element, expected):
    problems = []
    for attribute, value in expected.items():
        actual = element.get(attribute)
        if actual is None or (value is not ANY_VALUE and actual != value):
            problems.append(f"manifest, {what}: {attribute}={actual!r}, expected "
                            f"{'a value' if value is ANY_VALUE else repr(value)}")
    return problems


def manifest_problems(pe):
    languages = resources(pe, RT_MANIFEST).get(1)
    if languages is None:
        return ["manifest (type 24, id 1): no such resource"]
    if len(languages) != 1:
        return [f"manifest (type 24, id 1): {len(languages)} languages, expected one"]
    try:
        assembly = ElementTree.fromstring(next(iter(languages.values())))
    except ElementTree.ParseError as error:
        return [f"manifest: not XML: {error}"]
    problems = []
    for what, path, expected in MANIFEST_IDENTITIES:
        element = assembly.find(path)
        if element is None:
            problems.append(f"manifest: {what} missing")
        else:
            problems += attribute_problems(what, element, expected)
    declared = {system.get("Id") for system in assembly.iterfind(
        f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/{COMPATIBILITY}supportedOS")}
    problems += [f"manifest: {system} not among the supported systems"
                 for system, guid in SUPPORTED_OS.items() if guid not in declared]
    return problems + dpi_problems(assembly)


def dpi_problems(assembly):
    settings = f"{ASM_V3}application/{ASM_V3}windowsSettings"
    problems = []
    for setting, namespace, expected in DPI_SETTINGS:
        element = assembly.find(f"{settings}/{{{namespace}}}{setting}")
        if element is None:
            problems.append(f"manifest: no {setting} of namespace {namespace} "
                            "in asm.v3 application/windowsSettings")
        elif (element.text or "").strip() != expected:
            problems.append(f"manifest: {setting} is {element.text!r}, expected {expected!r}")
    return problems


# --- the version record ---

def dotted(numbers):
    return ".".join(str(number) for number in numbers)


def fixed_version(most_significant, least_significant):
    return (most_significant >> 16, most_significant & 0xFFFF,
            least_significant >> 16, least_significant & 0xFFFF)


def equal_to(expected):
    return f"== {expected!r}", lambda text: text == expected


def russian_text():
    def is_russian(text):
        letters = [char for char in text if char.isalpha()]
        return bool(letters) and all("\u0400" <= char <= "\u04ff" for char in letters)
    return "Cyrillic letters only (a text in Russian)", is_russian


# (string name, (description, test)) for every string of the version record.
STRING_CHECKS = [
    ("FileDescription", equal_to(PROGRAM_NAME)),
    ("InternalName", equal_to(PROGRAM_NAME)),
    ("OriginalFilename", equal_to(PROGRAM_NAME)),
    ("ProductName", equal_to(PROGRAM_NAME)),
    ("FileVersion", equal_to(dotted(FILE_VERSION))),
    ("ProductVersion", equal_to(PRODUCT_VERSION_TEXT)),
    ("CompanyName", equal_to(MAKER_NAME)),
    ("LegalCopyright", equal_to(MAKER_NAME)),
    ("LegalTrademarks", equal_to(MAKER_NAME)),
    ("Comments", russian_text()),
]


def string_tables(pe):
    """{block name: {string name: text}} and the Translation values of the record."""
    tables, translations = {}, []
    for file_info in pe.FileInfo[0] if getattr(pe, "FileInfo", None) else []:
        if file_info.Key == b"StringFileInfo":
            for table in file_info.StringTable:
                tables[table.LangID.decode().upper()] = {
                    key.decode(): value.decode("utf-8") for key, value in table.entries.items()}
        elif file_info.Key == b"VarFileInfo":
            translations += [var.entry.get(b"Translation") for var in file_info.Var]
    return tables, translations


def version_problems(pe):
    _data, problems = find_resource(pe, RT_VERSION, 1, RUSSIAN, "version record")
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        return problems or ["version record: no VS_FIXEDFILEINFO"]
    fixed = pe.VS_FIXEDFILEINFO[0]
    fixed_checks = [
        ("fixed file version", fixed_version(fixed.FileVersionMS, fixed.FileVersionLS), FILE_VERSION),
        ("fixed product version", fixed_version(fixed.ProductVersionMS, fixed.ProductVersionLS), PRODUCT_VERSION),
        ("file flags", fixed.FileFlags, 0),
        ("file OS", fixed.FileOS, VOS_NT_WINDOWS32),
        ("file type", fixed.FileType, VFT_APP),
    ]
    problems += [f"version record, {what}: {actual!r}, expected {expected!r}"
                 for what, actual, expected in fixed_checks if actual != expected]

    tables, translations = string_tables(pe)
    block = f"{RUSSIAN:04X}{CODE_PAGE:04X}"
    translation = f"0x{RUSSIAN:04x} 0x{CODE_PAGE:04x}"
    if translations != [translation]:
        problems.append(f"version record: Translation {translations}, expected [{translation!r}]")
    if list(tables) != [block]:
        return problems + [f"version record: string blocks {list(tables)}, expected [{block!r}]"]
    strings = tables[block]
    for key, (description, test) in STRING_CHECKS:
        if key not in strings:
            problems.append(f"version record: no {key} string")
        elif not test(strings[key]):
            problems.append(f"version record: {key} is {strings[key]!r}, expected it {description}")
    return problems


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.splitlines()[0])
    pe = pefile.PE(argv[1])
    problems = icon_problems(pe) + manifest_problems(pe) + version_problems(pe)
    report(argv[1], problems,
           f"{argv[1]}: icon {ICON_NAME} ({len(ICON_SIZES)} sizes), manifest and version record as expected")


if __name__ == "__main__":
    main(sys.argv)
