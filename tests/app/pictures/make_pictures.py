#!/usr/bin/env python3
"""Makes the teacher's pictures that --import must keep as their shapes:

letter-on-gradient.png  a dark E on paper that darkens from #c0c0c0 to #606060 across it
thin-v.png              a V drawn with a 1-pixel antialiased line in a 300 x 200 picture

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


for name, make in (("letter-on-gradient.png", letter_on_gradient), ("thin-v.png", thin_v)):
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(grey_png(*make()))
