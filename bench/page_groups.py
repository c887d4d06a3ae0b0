#!/usr/bin/env python3
"""Where two screenshots of the same page differ, group by group.

Reads the two pictures and the mask of differing pixels that ImageMagick's
`compare -fuzz 10% ... -compose Src -highlight-color white -lowlight-color
black MASK` writes. Differing pixels closer than --gap pixels to each other
form one group (the letters of one line of text, the edge of one box). For
each group it prints its rectangle, how many pixels differ and the commonest
colour pairs (A's colour -> B's), and writes a crop of A, B and the mask side
by side, enlarged (CROP_PREFIX-N.png), to look at.

    bench/page_groups.py A.png B.png MASK.png CROP_PREFIX [--gap N] [--scale N]
"""

import argparse
import collections
import subprocess
import sys


def read_picture(path):
    """(width, height, RGB bytes) of any picture ImageMagick reads."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # P6 <width> <height> <max>, then one whitespace byte and the pixels.
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"page_groups: {path} is not an 8-bit RGB picture")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height * 3]


def groups_of(points, gap):
    """Points within `gap` of each other (in x and in y), joined transitively."""
    remaining = set(points)
    groups = []
    while remaining:
        seed = remaining.pop()
        group = [seed]
        queue = [seed]
        while queue:
            x, y = queue.pop()
            for dy in range(-gap, gap + 1):
                for dx in range(-gap, gap + 1):
                    neighbour = (x + dx, y + dy)
                    if neighbour in remaining:
                        remaining.remove(neighbour)
                        group.append(neighbour)
                        queue.append(neighbour)
        groups.append(group)
    return groups


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("mask")
    parser.add_argument("crop_prefix")
    parser.add_argument("--gap", type=int, default=4)
    parser.add_argument("--scale", type=int, default=4)
    options = parser.parse_args()
    width, height, a = read_picture(options.a)
    width_b, height_b, b = read_picture(options.b)
    width_m, height_m, mask = read_picture(options.mask)
    if (width, height) != (width_b, height_b) or (width, height) != (width_m, height_m):
        sys.exit("page_groups: the pictures are not of one size")
    points = [(i % width, i // width) for i in range(width * height) if mask[i * 3] > 127]
    groups = sorted(groups_of(points, options.gap), key=lambda g: (min(p[1] for p in g), min(p[0] for p in g)))
    for number, group in enumerate(groups, 1):
        left = min(p[0] for p in group)
        top = min(p[1] for p in group)
        right = max(p[0] for p in group)
        bottom = max(p[1] for p in group)
        pairs = collections.Counter()
        for x, y in group:
            i = (y * width + x) * 3
            pairs[("#%02x%02x%02x" % tuple(a[i:i + 3]), "#%02x%02x%02x" % tuple(b[i:i + 3]))] += 1
        common = ", ".join(f"{old}->{new} x{count}" for (old, new), count in pairs.most_common(3))
        print(f"  group {number}: {right - left + 1}x{bottom - top + 1}+{left}+{top}, "
              f"{len(group)} pixels; {common}")
        margin = 6
        x0, y0 = max(0, left - margin), max(0, top - margin)
        x1, y1 = min(width, right + margin + 1), min(height, bottom + margin + 1)
        # What is drawn there on each side: the pixels away from the
        # surroundings' colour, their box and the strongest of them. The
        # same box on both sides with other levels inside is the rasteriser;
        # a box that moved or grew is geometry; another strongest colour on a
        # shape wider than a stroke of text is colour.
        inks = []
        for picture in (a, b):
            area = [(x, y) for y in range(y0, y1) for x in range(x0, x1)]
            colours = collections.Counter(bytes(picture[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x, y in area)
            ground = colours.most_common(1)[0][0]
            ink = [(x, y) for x, y in area
                   if max(abs(picture[(y * width + x) * 3 + c] - ground[c]) for c in range(3)) > 25]
            if not ink:
                inks.append(f"nothing on #{ground.hex()}")
                continue
            far = max(ink, key=lambda p: sum(abs(picture[(p[1] * width + p[0]) * 3 + c] - ground[c]) for c in range(3)))
            strongest = picture[(far[1] * width + far[0]) * 3:(far[1] * width + far[0]) * 3 + 3].hex()
            ink_left, ink_top = min(p[0] for p in ink), min(p[1] for p in ink)
            ink_right, ink_bottom = max(p[0] for p in ink), max(p[1] for p in ink)
            inks.append(f"{ink_right - ink_left + 1}x{ink_bottom - ink_top + 1}+{ink_left}+{ink_top} "
                        f"up to #{strongest} on #{ground.hex()}")
        print(f"    drawn: {inks[0]} | {inks[1]}")
        crop = f"{x1 - x0}x{y1 - y0}+{x0}+{y0}"
        # A group as large as the page (a page drawn wholly otherwise) is
        # shown as it is, not enlarged.
        scale = options.scale if max(x1 - x0, y1 - y0) * options.scale <= 2400 else 1
        subprocess.run(["convert",
                        "(", options.a, "-crop", crop, "+repage", ")",
                        "(", options.b, "-crop", crop, "+repage", ")",
                        "(", options.mask, "-crop", crop, "+repage", ")",
                        "-bordercolor", "#ff00ff", "-border", "1", "+append",
                        "-filter", "point", "-resize", f"{scale * 100}%",
                        f"{options.crop_prefix}-{number}.png"], check=True)


if __name__ == "__main__":
    main()
