#!/usr/bin/env python3
"""Draws the debugger's icons (window icon, breakpoint hand, search up and down) as PNG files
beside this script. Shapes are rasterised at four times the size and averaged down, so that
edges are smooth; run it again after changing a shape."""
import math
import os
import struct
import zlib

SCALE = 4


class Canvas:
    def __init__(self, size):
        self.size = size
        self.n = size * SCALE
        self.px = [[(0, 0, 0, 0)] * self.n for _ in range(self.n)]

    def fill(self, inside, colour):
        for y in range(self.n):
            fy = (y + 0.5) / SCALE
            row = self.px[y]
            for x in range(self.n):
                if inside((x + 0.5) / SCALE, fy):
                    row[x] = colour

    def png(self, path):
        raw = bytearray()
        for y in range(self.size):
            raw.append(0)
            for x in range(self.size):
                acc = [0, 0, 0, 0]
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        r, g, b, a = self.px[y * SCALE + dy][x * SCALE + dx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                alpha = acc[3] / (SCALE * SCALE)
                if acc[3]:
                    raw += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                                  round(acc[2] / acc[3]), round(alpha)])
                else:
                    raw += bytes(4)

        def chunk(tag, data):
            return (struct.pack(">I", len(data)) + tag + data +
                    struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2
    return inside


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s = [side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def window_icon(path):
    # A state graph: three states joined by transitions, on a dark blue tile.
    c = Canvas(32)
    c.fill(rounded(1, 1, 31, 31, 6), (30, 60, 120, 255))
    white = (255, 255, 255, 255)
    c.fill(segment(9, 10, 23, 10, 2.2), white)
    c.fill(segment(23, 10, 16, 23, 2.2), white)
    c.fill(segment(16, 23, 9, 10, 2.2), white)
    c.fill(disc(9, 10, 4.2), (250, 190, 40, 255))
    c.fill(disc(23, 10, 4.2), white)
    c.fill(disc(16, 23, 4.2), (90, 210, 120, 255))
    c.png(path)


def hand_icon(path):
    # A breakpoint: a raised palm, drawn as a rounded palm with four fingers and a thumb.
    c = Canvas(16)
    skin = (235, 180, 120, 255)
    c.fill(rounded(4, 7, 13, 15, 2.5), skin)
    for i, top in enumerate((3, 1.5, 2, 3.5)):
        x = 5 + i * 2.2
        c.fill(rounded(x - 0.9, top, x + 0.9, 10, 0.9), skin)
    c.fill(segment(4.5, 11, 2, 7.5, 1.8), skin)
    c.png(path)


def search_icon(path, up):
    # A magnifying glass with an arrow giving the direction of the search.
    c = Canvas(16)
    dark = (40, 40, 40, 255)
    c.fill(disc(6, 6, 4.3), (200, 230, 255, 255))
    c.fill(ring(6, 6, 4.8, 1.6), dark)
    c.fill(segment(9.3, 9.3, 14, 14, 2.2), dark)
    green = (20, 140, 40, 255)
    if up:
        c.fill(triangle((12.5, 0.5), (9.5, 4.5), (15.5, 4.5)), green)
        c.fill(segment(12.5, 4, 12.5, 7, 1.6), green)
    else:
        c.fill(triangle((3.5, 15.5), (0.5, 11.5), (6.5, 11.5)), green)
        c.fill(segment(3.5, 9, 3.5, 12, 1.6), green)
    c.png(path)


here = os.path.dirname(os.path.abspath(__file__))
window_icon(os.path.join(here, "icon1.PNG"))
hand_icon(os.path.join(here, "openhand.png"))
search_icon(os.path.join(here, "searchup.png"), True)
search_icon(os.path.join(here, "searchdown.png"), False)
