#!/usr/bin/env python3
"""Draws the wizard's pictures: the logo and the four title-bar icons, and the
logo once more as the Windows program's icon (logo.ico, 16 to 256 pixels).

Each picture is a 64 by 64 RGBA PNG on a transparent background. The shapes are
sampled 4 by 4 times per pixel, so the edges stay smooth when the window
scales them down to 22 or 56 pixels. Only the standard library is used, so a
bare Debian machine can redraw them.

    tools/draw_pictures.py [OUTPUT_DIR]          write the pictures (default src/ui/images)
    tools/draw_pictures.py --check [DIR]         exit 1 if DIR's pictures differ from a fresh drawing
"""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 64
SUBSAMPLES = 4

WHITE = (255, 255, 255)
LIGHT_GREY = (214, 214, 220)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def strokes(segments, width):
    """Coverage test for lines of the given width with square ends."""
    half = width / 2

    def inside(x, y):
        for (ax, ay), (bx, by) in segments:
            length = math.hypot(bx - ax, by - ay)
            ux, uy = (bx - ax) / length, (by - ay) / length
            along = (x - ax) * ux + (y - ay) * uy
            across = -(x - ax) * uy + (y - ay) * ux
            if -half <= along <= length + half and abs(across) <= half:
                return True
        return False

    return inside


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def render(inside, colour_at, size=SIZE):
    """Rows of RGBA bytes: coverage from the sub-samples, colour at the pixel centre.

    The shapes are drawn in a 64 by 64 space; other sizes scale that space."""
    rows = []
    step = 1.0 / SUBSAMPLES
    unit = SIZE / size
    for py in range(size):
        row = bytearray()
        for px in range(size):
            hits = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    if inside((px + (sx + 0.5) * step) * unit, (py + (sy + 0.5) * step) * unit):
                        hits += 1
            alpha = round(255 * hits / (SUBSAMPLES * SUBSAMPLES))
            r, g, b = colour_at((px + 0.5) * unit, (py + 0.5) * unit) if alpha else (0, 0, 0)
            row += bytes((r, g, b, alpha))
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def flat(colour):
    return lambda x, y: colour


def logo(size=SIZE):
    # An upward triangle outline; the inner edge is the outer triangle shrunk
    # about its incentre, which keeps the band the same width on all sides.
    a, b, c = (32.0, 6.0), (59.0, 56.0), (5.0, 56.0)
    lengths = [math.dist(b, c), math.dist(c, a), math.dist(a, b)]
    perimeter = sum(lengths)
    centre = tuple((lengths[0] * a[i] + lengths[1] * b[i] + lengths[2] * c[i]) / perimeter for i in range(2))
    area = abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2
    inradius = 2 * area / perimeter
    band = 5.5
    shrink = (inradius - band) / inradius
    inner = [tuple(centre[i] + (p[i] - centre[i]) * shrink for i in range(2)) for p in (a, b, c)]

    def inside(x, y):
        return in_triangle(x, y, a, b, c) and not in_triangle(x, y, *inner)

    def metal(x, y):
        # Light from the top left, a soft sheen across the middle, darker at the foot.
        t = (x * 0.35 + y) / (SIZE * 1.35)
        sheen = 0.10 * math.exp(-((t - 0.42) / 0.12) ** 2)
        level = 0.93 - 0.38 * t + sheen
        grey = max(0, min(255, round(255 * level)))
        return (grey, grey, min(255, grey + 6))

    return render(inside, metal, size)


# The sizes Windows asks an application icon for: the title bar and small
# lists, Explorer's views, and the large tiles.
ICON_SIZES = (16, 24, 32, 48, 64, 256)


def icon():
    """The logo as a Windows .ico file, every size stored as a PNG."""
    images = [png(logo(size)) for size in ICON_SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(ICON_SIZES, images):
        # A width or height of 256 is written as 0.
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return data + b"".join(images)


def minimize():
    return render(strokes([((14, 32), (50, 32))], 5), flat(WHITE))


def corner_brackets(outwards):
    lo, hi, arm = 14.0, 50.0, 12.0
    segments = []
    for cx, sx in ((lo, 1), (hi, -1)):
        for cy, sy in ((lo, 1), (hi, -1)):
            if outwards:
                # The corner sits at the square's corner, the arms run along its sides.
                corner = (cx, cy)
                ends = ((cx + sx * arm, cy), (cx, cy + sy * arm))
            else:
                # The corner sits inside the square, the arms point back out to its sides.
                corner = (cx + sx * arm, cy + sy * arm)
                ends = ((cx, corner[1]), (corner[0], cy))
            segments += [(corner, ends[0]), (corner, ends[1])]
    return render(strokes(segments, 4.5), flat(LIGHT_GREY))


def close():
    return render(strokes([((17, 17), (47, 47)), ((47, 17), (17, 47))], 5), flat(WHITE))


PICTURES = {
    "logo.png": lambda: png(logo()),
    "minimize.png": lambda: png(minimize()),
    "maximize.png": lambda: png(corner_brackets(outwards=True)),
    "restore.png": lambda: png(corner_brackets(outwards=False)),
    "close.png": lambda: png(close()),
    "logo.ico": icon,
}


def main(argv):
    check = "--check" in argv
    args = [arg for arg in argv if arg != "--check"]
    folder = Path(args[0]) if args else Path(__file__).resolve().parent.parent / "src" / "ui" / "images"
    stale = []
    for name, draw in PICTURES.items():
        data = draw()
        path = folder / name
        if check:
            if not path.is_file() or path.read_bytes() != data:
                stale.append(name)
        else:
            folder.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    if stale:
        print(f"out of date in {folder}: {', '.join(stale)} (run tools/draw_pictures.py)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
