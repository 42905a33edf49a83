#!/usr/bin/env python3
"""Draws the program icon and writes it as a Windows .ico file.

The artwork is a white "T" on a rounded teal square with a small amber
"squeeze" bar under the crossbar's ends, drawn from geometry so that every
size is rendered anew (no scaling of a bitmap). The shapes sit on whole
pixels at 16 x 16, so the smallest image stays sharp.

Images: 16, 24, 32, 48 and 64 as 32-bit BMP (with an AND mask, as every
Windows version reads them) and 256 as PNG (as Windows expects for that
size). Only the Python standard library is used.

Usage: make_icon.py OUTPUT.ico [--png-dir DIR]  (DIR: also write each size
as a PNG, for looking at the artwork)
"""

import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 24, 32, 48, 64, 256)
SUPERSAMPLE = 4

BACKGROUND = (0x1F, 0x6F, 0x8B)  # teal
GLYPH = (0xFF, 0xFF, 0xFF)
ACCENT = (0xF2, 0xB1, 0x34)  # amber


def inside_rounded_square(x, y, inset, radius):
    lo, hi = inset, 1.0 - inset
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_rect(x, y, left, top, right, bottom):
    return left <= x < right and top <= y < bottom


# In units of the image's width; multiples of 1/16 so that the 16 px image
# has crisp edges.
CROSSBAR = (3 / 16, 3 / 16, 13 / 16, 6 / 16)
STEM = (6 / 16, 3 / 16, 10 / 16, 13.5 / 16)
# Two short amber wedges pressing the stem from the sides: the "compressor".
LEFT_ARROW = (2 / 16, 9 / 16, 5 / 16, 11 / 16)
RIGHT_ARROW = (11 / 16, 9 / 16, 14 / 16, 11 / 16)


def sample(x, y):
    """Colour and coverage (r, g, b, a) of one point of the unit square."""
    if not inside_rounded_square(x, y, 0.02, 0.2):
        return (0, 0, 0, 0)
    if in_rect(x, y, *CROSSBAR) or in_rect(x, y, *STEM):
        return GLYPH + (255,)
    for left, top, right, bottom in (LEFT_ARROW, RIGHT_ARROW):
        if in_rect(x, y, left, top, right, bottom):
            # A wedge pointing at the stem: its tip next to the stem.
            mid = (top + bottom) / 2
            half = (bottom - top) / 2
            along = (x - left) / (right - left)
            if left > 0.5:
                along = 1 - along
            if abs(y - mid) <= half * (1.0 - 0.8 * along):
                return ACCENT + (255,)
    return BACKGROUND + (255,)


def render(size):
    """Rows of (r, g, b, a), top row first, with premultiplied averaging."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    cr, cg, cb, ca = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(a / (n * n))))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bmp_bytes(rows):
    """A 32-bit icon image: BITMAPINFOHEADER (double height), BGRA rows
    bottom-up, then the 1-bit AND mask (set where fully transparent)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + pixels + bytes(mask)


def ico_bytes(images):
    """images: list of (size, data)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--png-dir"):
        print(__doc__, file=sys.stderr)
        return 2
    images = []
    png_dir = Path(argv[3]) if len(argv) == 4 else None
    for size in SIZES:
        rows = render(size)
        images.append((size, png_bytes(rows) if size >= 256 else bmp_bytes(rows)))
        if png_dir:
            png_dir.mkdir(parents=True, exist_ok=True)
            (png_dir / f"icon-{size}.png").write_bytes(png_bytes(rows))
    out = Path(argv[1])
    tmp = out.with_suffix(out.suffix + ".tmp")
    tmp.write_bytes(ico_bytes(images))
    tmp.replace(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
