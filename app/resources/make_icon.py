#!/usr/bin/env python3
"""usage: make_icon.py OUTPUT.ico

Draws the program icon, a key cap with a looping arrow on its face, and writes it
as a Windows .ico file holding one 32-bit image per size: the sizes above
LARGEST_BITMAP as PNG (RGBA), which Windows reads since Vista, the smaller ones
as bitmaps (BGRA plus AND mask), which every reader knows. The file holds no
date or other trace of the build: the same script gives the same bytes.

Every shape is a signed distance function in pixels (negative inside), so one
drawing serves every size; pixels near an edge are supersampled for smooth edges.
Only the Python standard library is used, so the build needs nothing extra.
"""

import math
import struct
import sys
import zlib

SIZES = (128, 96, 72, 64, 48, 32, 24, 16)
# The title bar, the taskbar and the notification area take 16 to 32 px at
# 96 dpi; a bitmap that small is hardly larger than its PNG.
LARGEST_BITMAP = 32
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Grid of samples per pixel side where a shape's edge crosses the pixel.
SUPERSAMPLES = 8
# Half the diagonal of a pixel: a centre farther than this from an edge leaves
# the whole pixel on one side, so it needs no supersampling.
HALF_PIXEL_DIAGONAL = math.sqrt(0.5)

OUTLINE = (0x1B, 0x23, 0x30)
SIDE_TOP, SIDE_BOTTOM = (0x6E, 0x80, 0x97), (0x44, 0x53, 0x67)
FACE_TOP, FACE_BOTTOM = (0xFC, 0xFD, 0xFE), (0xD3, 0xDC, 0xE7)
ARROW = (0x1A, 0x6A, 0xD8)


# --- shapes: each returns a function (x, y) -> signed distance in pixels ---

def rounded_rect(left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    inner_w, inner_h = (right - left) / 2 - radius, (bottom - top) / 2 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - inner_w, abs(y - cy) - inner_h
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return distance


def round_capped_arc(cx, cy, radius, width, start, sweep):
    """An arc stroke running clockwise on screen (y grows downwards) from `start`."""
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (start, start + sweep)]

    def distance(x, y):
        dx, dy = x - cx, y - cy
        if (math.atan2(dy, dx) - start) % math.tau <= sweep:
            return abs(math.hypot(dx, dy) - radius) - width / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return distance


def convex_polygon(points):
    """Points in clockwise screen order. The largest distance to an edge's line is
    exact inside and never more than the true distance outside, which is all the
    supersampling shortcut needs."""
    edges = []
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = (y0 - y1) / length, (x1 - x0) / length  # outward normal for clockwise order
        edges.append((nx, ny, nx * x0 + ny * y0))

    def distance(x, y):
        return max(nx * x + ny * y - offset for nx, ny, offset in edges)
    return distance


def union(*shapes):
    def distance(x, y):
        return min(shape(x, y) for shape in shapes)
    return distance


# --- paints: each returns a function (x, y) -> (r, g, b) in 0..1 ---

def vertical_gradient(top_colour, bottom_colour, top, bottom):
    def colour(_x, y):
        t = min(max((y - top) / (bottom - top), 0.0), 1.0)
        return tuple((a + (b - a) * t) / 255 for a, b in zip(top_colour, bottom_colour))
    return colour


def flat(colour_bytes):
    rgb = tuple(c / 255 for c in colour_bytes)
    return lambda _x, _y: rgb


# --- the picture ---

def key_cap_arrow(centre_x, centre_y, size):
    """The looping arrow: nearly a full clockwise turn, opening at the top left,
    with its head on the end pointing back towards the start."""
    # Proportional sizes would leave a thin stroke round a tiny hole at 16 px,
    # which reads as a blot; small sizes keep a stroke of 2 px and a hole of
    # 6 px. With the centre on a pixel corner, the ring's inner edge lies on
    # pixel borders, so it stays crisp.
    width = max(0.075 * size, 2.0)
    radius = max(round(0.19 * size - width / 2), 3) + width / 2
    head_half_width, head_length = 1.3 * width, 1.6 * width
    # The opening between the head's tip and the arc's start: room for the head
    # and a clear gap of one stroke, measured along the ring.
    opening = (head_length + width) / radius
    start, sweep = math.radians(-80), math.tau - opening
    end = start + sweep
    along = (-math.sin(end), math.cos(end))  # the direction of travel at the end
    across = (math.cos(end), math.sin(end))
    base_x, base_y = centre_x + radius * across[0], centre_y + radius * across[1]
    head = convex_polygon([
        (base_x + head_length * along[0], base_y + head_length * along[1]),
        (base_x + head_half_width * across[0], base_y + head_half_width * across[1]),
        (base_x - head_half_width * across[0], base_y - head_half_width * across[1]),
    ])
    return union(round_capped_arc(centre_x, centre_y, radius, width, start, sweep), head)


def layers(size):
    """(shape, paint) pairs, painted back to front. Rectangle edges and the
    arrow's centre land on whole pixels so the small sizes stay crisp."""
    def snap(unit):
        return round(unit * size)

    outer = (snap(0.03), snap(0.05), snap(0.97), snap(0.97))
    outline_width = max(0.035 * size, 1.0)
    sides = (outer[0] + outline_width, outer[1] + outline_width,
             outer[2] - outline_width, outer[3] - outline_width)
    face = (snap(0.14), snap(0.11), snap(0.86), snap(0.78))
    outer_radius = 0.17 * size
    return [
        (rounded_rect(*outer, outer_radius), flat(OUTLINE)),
        (rounded_rect(*sides, outer_radius - outline_width),
         vertical_gradient(SIDE_TOP, SIDE_BOTTOM, sides[1], sides[3])),
        (rounded_rect(*face, 0.12 * size),
         vertical_gradient(FACE_TOP, FACE_BOTTOM, face[1], face[3])),
        (key_cap_arrow(round((face[0] + face[2]) / 2), round((face[1] + face[3]) / 2), size),
         flat(ARROW)),
    ]


# --- rendering ---

def coverage(shape, px, py):
    """The share of pixel (px, py) inside the shape."""
    centre = shape(px + 0.5, py + 0.5)
    if abs(centre) >= HALF_PIXEL_DIAGONAL:
        return 0.0 if centre > 0 else 1.0
    steps = [(i + 0.5) / SUPERSAMPLES for i in range(SUPERSAMPLES)]
    inside = sum(1 for sy in steps for sx in steps if shape(px + sx, py + sy) < 0)
    return inside / SUPERSAMPLES ** 2


def render(size):
    """Rows top to bottom of straight-alpha (r, g, b, a) bytes."""
    picture = layers(size)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            pixel = (0.0, 0.0, 0.0, 0.0)  # premultiplied
            for shape, paint in picture:
                cover = coverage(shape, px, py)
                if cover:
                    pixel = over(paint(px + 0.5, py + 0.5), cover, pixel)
            row.append(straight_alpha_bytes(*pixel))
        rows.append(row)
    return rows


def over(colour, cover, below):
    """Paints `colour` with opacity `cover` over the premultiplied pixel `below`."""
    return tuple(c * cover + b * (1 - cover) for c, b in zip(colour + (1.0,), below))


def straight_alpha_bytes(r, g, b, a):
    if a == 0:
        return (0, 0, 0, 0)
    return tuple(round(255 * c / a) for c in (r, g, b)) + (round(255 * a),)


# --- the .ico file ---

def icon_image(rows):
    """BITMAPINFOHEADER, the BGRA pixels and the AND mask, both bottom-up. The
    header's height counts both bitmaps, as the ICO format wants."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    return header + pixels + and_mask(rows)


def and_mask(rows):
    """1 bit a pixel, set where the screen shows through; rows padded to 32 bits.
    Only renderers without alpha use it; pixels at least half covered count as shape."""
    stride = (len(rows) + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_r, _g, _b, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return bytes(mask)


def png_image(rows):
    """A PNG file: 8-bit RGBA, straight alpha like the bitmaps, no interlace. Each
    row goes unfiltered: the flat colours of the drawing compress best that way."""
    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    scanlines = b"".join(b"\0" + bytes(value for pixel in row for value in pixel) for row in rows)
    return PNG_SIGNATURE + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(scanlines, 9)) \
        + png_chunk(b"IEND", b"")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def encoded_image(rows):
    return png_image(rows) if len(rows) > LARGEST_BITMAP else icon_image(rows)


def ico_file(images):
    """ICONDIR, one ICONDIRENTRY per image, then the images. An entry's width and
    height are bytes, where 0 stands for 256."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return directory + entries + data


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__.splitlines()[0])
    images = [(size, encoded_image(render(size))) for size in SIZES]
    with open(argv[1], "wb") as out:
        out.write(ico_file(images))


if __name__ == "__main__":
    main(sys.argv)
