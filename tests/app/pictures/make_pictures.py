#!/usr/bin/env python3
"""Makes the teacher's pictures that --import must keep as their shapes:

letter-on-gradient.png  a dark E on paper that darkens from #c0c0c0 to #606060 across it
thin-v.png              a V drawn with a 1-pixel antialiased line in a 300 x 200 picture
x-in-shadowed-corners.png  an X of thin lines on paper that darkens towards the corners

usage: make_pictures.py FOLDER
"""
import math
import os
import struct
import sys
import zlib


def grey_png(width, height, levels):
    """An 8-bit greyscale PNG of rows of levels."""
    raw = b"".join(b"\0" + bytes(row) for row in levels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def letter_on_gradient():
    """An E of strokes 12 pixels wide, its box (20..115, 16..111) eight strokes high."""
    width, height = 136, 128
    bars = [(20, 16, 115, 27), (20, 52, 91, 63), (20, 100, 115, 111), (20, 16, 31, 111)]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            paper = round(0xC0 - (0xC0 - 0x60) * x / (width - 1))
            ink = any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in bars)
            row.append(0x30 if ink else paper)
        rows.append(row)
    return width, height, rows


def thin_v():
    """Two arms from (70, 20) and (230, 20) to (150, 180), each pixel as dark as the share of
    it a 1-pixel-wide line covers (16 x 16 samples)."""
    width, height = 300, 200
    arms = [((70, 20), (150, 180)), ((230, 20), (150, 180))]

    def distance(px, py, a, b):
        (ax, ay), (bx, by) = a, b
        t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        return math.hypot(px - ax - t * (bx - ax), py - ay - t * (by - ay))

    rows = [[255] * width for _ in range(height)]
    for y in range(15, 186):
        for x in range(65, 236):
            near = [arm for arm in arms if distance(x + 0.5, y + 0.5, *arm) < 1.5]
            if not near:
                continue
            inside = sum(1 for i in range(16) for j in range(16)
                         if any(distance(x + (i + 0.5) / 16, y + (j + 0.5) / 16, *arm) <= 0.5 for arm in near))
            rows[y][x] = round(255 * (1 - inside / 256))
    return width, height, rows


def x_in_shadowed_corners():
    """Lines a little over 2 pixels wide from corner to corner of (40..160, 40..160), at a
    quarter of the paper's light; the paper from 230 in the middle to 110 in the corners."""
    width = height = 200

    def level(x, y):
        paper = 230 - 120 * ((x - 100) ** 2 + (y - 100) ** 2) / (2 * 100 ** 2)
        across = min(abs((x - 40) - (y - 40)), abs((x - 40) + (y - 160))) / math.sqrt(2)
        on = 40 <= x <= 160 and 40 <= y <= 160 and across < 1.2
        return round(paper / 4 if on else paper)

    return width, height, [[level(x, y) for x in range(width)] for y in range(height)]


for name, make in (("letter-on-gradient.png", letter_on_gradient), ("thin-v.png", thin_v),
                   ("x-in-shadowed-corners.png", x_in_shadowed_corners)):
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(grey_png(*make()))
