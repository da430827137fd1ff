#!/usr/bin/env python3
"""Writes the pictures the comparison converts.

  make_picture.py picture OUT.bmp [--noise]   640x480, 8 bits, 256-colour palette
  make_picture.py palette OUT.bmp OUT.ppm     the 16 logo colours, 16x1, as BMP and as PPM
"""
import random
import struct
import sys

WIDTH, HEIGHT = 640, 480

# Blue, green, red: the colours every picture colour is mapped onto.
LOGO_COLOURS = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (128, 128, 128),
    (204, 204, 204), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def bmp_8bit(width, height, palette, rows_top_first):
    stride = (width + 3) & ~3
    data = bytearray()
    for row in reversed(rows_top_first):
        data += row + bytes(stride - width)
    palette_bytes = b"".join(bytes((b, g, r, 0)) for b, g, r in palette)
    offset = 14 + 40 + len(palette_bytes)
    file_header = struct.pack("<2sIhhI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835,
                       len(palette), 0)
    return file_header + info + palette_bytes + bytes(data)


def bmp_24bit(width, height, pixels_top_first):
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = b"".join(bytes(pixels_top_first[y * width + x]) for x in range(width))
        data += row + bytes(stride - len(row))
    offset = 14 + 40
    file_header = struct.pack("<2sIhhI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return file_header + info + bytes(data)


def picture(noise):
    # A smooth colour ramp, so that the mapping onto 16 colours has real work to do.
    palette = [(255 - i, (i * 3) % 256, i) for i in range(256)]
    rows = []
    if noise:
        rng = random.Random(7)
        for _ in range(HEIGHT):
            rows.append(bytes(rng.randrange(256) for _ in range(WIDTH)))
        return bmp_8bit(WIDTH, HEIGHT, palette, rows)
    # A logo-like drawing: horizontal bands, a ring and a diagonal stripe.
    cx, cy = WIDTH // 2, HEIGHT // 2
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if 120 ** 2 <= d2 < 160 ** 2:
                v = 40 + (x // 16) % 8
            elif 0 <= x - y < 48:
                v = 200
            else:
                v = (y // 30) * 16
            row.append(v)
        rows.append(bytes(row))
    return bmp_8bit(WIDTH, HEIGHT, palette, rows)


def main(argv):
    if len(argv) >= 3 and argv[1] == "picture":
        with open(argv[2], "wb") as f:
            f.write(picture("--noise" in argv[3:]))
        return 0
    if len(argv) == 4 and argv[1] == "palette":
        with open(argv[2], "wb") as f:
            f.write(bmp_24bit(16, 1, LOGO_COLOURS))
        with open(argv[3], "wb") as f:
            f.write(b"P6\n16 1\n255\n" + b"".join(bytes((r, g, b)) for b, g, r in LOGO_COLOURS))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
