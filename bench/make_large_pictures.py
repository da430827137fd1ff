#!/usr/bin/python3
"""Writes the large pictures decode_peak_memory.sh measures, into the folder given.

Needs Debian's python3-numpy and python3-pil. PNG is written here (Pillow cannot interlace).
"""
import struct
import sys
import zlib
from pathlib import Path

import numpy as np
from PIL import Image

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def picture(width, height):
    """A smooth colour field with some fine detail, so that compression stays realistic."""
    y, x = np.mgrid[0:height, 0:width].astype(np.uint32)
    rgb = np.empty((height, width, 3), np.uint8)
    rgb[..., 0] = (x * 255 // max(width - 1, 1)).astype(np.uint8)
    rgb[..., 1] = (y * 255 // max(height - 1, 1)).astype(np.uint8)
    rgb[..., 2] = ((x ^ y) & 0x3F).astype(np.uint8) + 96
    return rgb


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rgb, interlaced):
    height, width, _ = rgb.shape
    compressor = zlib.compressobj(1)
    parts = []
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        sub = rgb[y0::dy, x0::dx]
        if sub.size == 0:
            continue
        rows = np.zeros((sub.shape[0], sub.shape[1] * 3 + 1), np.uint8)  # filter byte 0: none
        rows[:, 1:] = sub.reshape(sub.shape[0], -1)
        parts.append(compressor.compress(rows.tobytes()))
    parts.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 1 if interlaced else 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) +
                  chunk(b"IEND", b""))


def write_png_header_only(path, width, height):
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IEND", b""))


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    big = picture(10000, 10000)
    write_png(folder / "png-10000x10000.png", big, False)
    write_png(folder / "png-10000x10000-interlaced.png", big, True)
    write_png(folder / "png-2800x2800-interlaced.png", big[:2800, :2800], True)
    write_png_header_only(folder / "png-12000x9000-refused.png", 12000, 9000)
    Image.fromarray(big).convert("P", palette=Image.ADAPTIVE, colors=256).save(
        folder / "gif-10000x10000.gif", interlace=False)
    Image.fromarray(big[:5000, :5000]).convert("P", palette=Image.ADAPTIVE, colors=256).save(
        folder / "gif-5000x5000-interlaced.gif", interlace=True)
    photo = Image.fromarray(big[:3000, :4000])
    photo.save(folder / "jpeg-4000x3000.jpg", quality=90)
    photo.save(folder / "jpeg-4000x3000-progressive.jpg", quality=90, progressive=True)
    exif = Image.Exif()
    exif[0x0112] = 6
    photo.save(folder / "jpeg-4000x3000-turned.jpg", quality=90, exif=exif.tobytes())
    photo.save(folder / "jpeg-4000x3000-progressive-444.jpg", quality=90, progressive=True, subsampling=0)


if __name__ == "__main__":
    main()
