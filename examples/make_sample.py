#!/usr/bin/env python3
"""Draws examples/sample.bmp: a 320 by 200, 8-bit picture of a sunrise over hills.

Only the standard library is used, so anyone can redraw the sample:
    python3 examples/make_sample.py examples/sample.bmp
"""
import math
import struct
import sys

WIDTH, HEIGHT = 320, 200


def palette():
    """256 entries as (blue, green, red): sky blues, sun yellows, hill greens, greys."""
    entries = []
    for i in range(64):  # sky, dark to light
        entries.append((96 + i * 2, 32 + i * 3, i))
    for i in range(64):  # sun, orange to pale yellow
        entries.append((i * 2, 128 + i * 2, 192 + i))
    for i in range(64):  # hills, dark to light green
        entries.append((i // 2, 64 + i * 3, i))
    for i in range(64):  # greys
        entries.append((i * 4, i * 4, i * 4))
    return entries


def pixel(x, y):
    """Palette index of the pixel at column x, row y (row 0 at the top)."""
    sun_x, sun_y, sun_r = 160, 120, 44
    d = math.hypot(x - sun_x, y - sun_y)
    hill = 140 + 18 * math.sin(x / 23.0) + 10 * math.sin(x / 9.0 + 1.0)
    if y >= hill:
        return 128 + min(63, int((y - hill) * 1.2) + (x * 7 // WIDTH))
    if d <= sun_r:
        return 64 + min(63, int((sun_r - d) * 1.5))
    if y < 16:
        return 192 + (x // 10) % 64  # a band of greys along the top
    return min(63, y * 63 // 150)


def main(path):
    row_bytes = (WIDTH + 3) & ~3
    pal = palette()
    offset = 14 + 40 + 4 * len(pal)
    size = offset + row_bytes * HEIGHT
    out = bytearray()
    out += b"BM" + struct.pack("<IhhI", size, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, row_bytes * HEIGHT,
                       2835, 2835, 256, 0)
    for blue, green, red in pal:
        out += bytes((blue, green, red, 0))
    for y in range(HEIGHT - 1, -1, -1):  # bottom row first
        row = bytes(pixel(x, y) for x in range(WIDTH))
        out += row + bytes(row_bytes - WIDTH)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "sample.bmp")
