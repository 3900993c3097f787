#!/usr/bin/env python3
"""Draws the application icon (32x32 and 16x16, 16 colours) and writes it as XPM.

The XPM files in resources/ are the source of the icon; the PNG and ICO files are converted from
them with ImageMagick (see tools/make_icon.sh), so all formats show the same pixels.
"""
import math
import sys

PALETTE = {
    " ": "None",
    ".": "#1B2A4A",  # plate, dark blue
    "+": "#2F4F86",  # plate edge
    "o": "#F2C94C",  # tool path
    "x": "#FFFFFF",  # path highlight
    "s": "#B8C2CC",  # cutter shank
    "d": "#6E7B88",  # cutter shadow
    "r": "#E0523A",  # cutting edge
}


def draw(size):
    g = [[" "] * size for _ in range(size)]
    s = size / 32.0

    def put(x, y, c):
        xi, yi = int(round(x)), int(round(y))
        if 0 <= xi < size and 0 <= yi < size:
            g[yi][xi] = c

    # Rounded plate.
    r = 4 * s
    for y in range(size):
        for x in range(size):
            cx = min(max(x + 0.5, r), size - r)
            cy = min(max(y + 0.5, r), size - r)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                edge = x in (0, size - 1) or y in (0, size - 1) or d > r - 1.2
                g[y][x] = "+" if edge else "."

    # Tool path: a straight cut, an arc and a return, like a pocket contour.
    def line(x0, y0, x1, y1, c, w=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            for k in range(w):
                put(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + k, c)

    w = 2 if size >= 32 else 1
    line(5 * s, 25 * s, 18 * s, 25 * s, "o", w)
    for i in range(41):
        a = -math.pi / 2 + math.pi * i / 40
        put(18 * s + 6 * s * math.cos(a), 19 * s - 6 * s * math.sin(-a) * -1 + 0, "o")
        if w == 2:
            put(18 * s + 6 * s * math.cos(a) + 1, 19 * s + 6 * s * math.sin(a), "o")
    line(5 * s, 13 * s, 18 * s, 13 * s, "o", w)
    line(5 * s, 13 * s, 5 * s, 25 * s, "x")

    # End mill standing at the start of the path.
    top, tip = 2 * s, 11 * s
    x0, x1 = 19 * s, 24 * s
    for y in range(int(top), int(tip) + 1):
        for x in range(int(x0), int(x1) + 1):
            c = "d" if x == int(x1) else "s"
            if y >= tip - 2 * s:
                c = "r"
            put(x, y, c)
    return g


def xpm(name, g):
    size = len(g)
    lines = [f"/* XPM */", f"static const char* const {name}[] = {{",
             f'"{size} {size} {len(PALETTE)} 1",']
    lines += [f'"{k} c {v}",' for k, v in PALETTE.items()]
    lines += [f'"{"".join(row)}",' for row in g]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "resources"
    for size in (32, 16):
        with open(f"{out}/pellowrin{size}.xpm", "w") as f:
            f.write(xpm(f"pellowrin{size}_xpm", draw(size)))
