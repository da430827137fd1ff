#!/usr/bin/python3
"""Writes the pictures whose decoding work or memory does not follow their size, into the folder
given, for bench/hostile_inputs.sh:

  gif-1x1-8M-clear-codes.gif        valid, 1 pixel after 8 million LZW clear codes (3 MB)
  gif-1x1-damaged-63MB.gif          cut off inside 168 million clear codes, no pixel (63 MB)
  gif-1000x1000-most-clear-codes.gif  all the clear codes allowed (one for every 6 pixels),
                                    then the pixels written "uncompressed", 9 bits each
  jpeg-4600x4600-arithmetic.jpg     arithmetic-coded (cjpeg -arithmetic), and its twins:
  jpeg-4600x4600-arithmetic-progressive.jpg, jpeg-4600x4600-huffman.jpg
  jpeg-1672x1672-arithmetic-noise.jpg  the most blocks allowed, of the costliest kind: noise at
                                    quality 100, colour at full size
  png-3200x3200-16bit-interlaced.png  61 MB, 16-bit RGB noise, Adam7
  png-3500x3500.png                 37 MB, 8-bit RGB noise
  bmp-4600x4600.bmp, bmp-4600x4600-top-down.bmp  61 MiB, 24-bit noise, from the bottom up and
                                    from the top
  bmp-1x1-rle-60MB.bmp              RLE8, one pixel and 15 million moves by nothing (60 MB)

Python's standard library only, and cjpeg (Debian: libjpeg-turbo-progs) for the JPEGs.
"""
import random
import struct
import subprocess
import sys
import zlib
from pathlib import Path

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))


def gif_of_codes(data, terminated):
    """A 1 by 1 GIF of two colours (LZW minimum code size 2: clear 4, end 5, 3-bit codes)."""
    head = b"GIF89a" + struct.pack("<HHBBB", 1, 1, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02"
    tail = b"\x00\x3b" if terminated else b""
    return head + image + sub_blocks(data) + tail


def clear_codes(count):
    """`count` clear codes (a multiple of 8), packed least significant bit first."""
    eight = sum(4 << (3 * i) for i in range(8)).to_bytes(3, "little")
    return eight * (count // 8)


def pack_codes(codes, bits):
    """Codes of a fixed width, least significant bit first, 8 at a time (a whole `bits` bytes)."""
    codes = list(codes) + [0] * (-len(codes) % 8)
    out = bytearray()
    for i in range(0, len(codes), 8):
        value = 0
        for k in range(8):
            value |= codes[i + k] << (k * bits)
        out += value.to_bytes(bits, "little")
    return bytes(out)


def gif_most_clear_codes(width, height, seed):
    """256 colours; 9-bit codes throughout: a clear code before every 254 pixels keeps them so."""
    rng = random.Random(seed)
    pixels = width * height
    codes = [256] * (4096 + pixels // 6 - (pixels + 253) // 254)
    for start in range(0, pixels, 254):
        codes.append(256)
        codes.extend(rng.randbytes(min(254, pixels - start)))
    codes.append(257)
    head = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + bytes(range(256)) * 3
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x08"
    return head + image + sub_blocks(pack_codes(codes, 9)) + b"\x00\x3b"


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_noise_png(path, width, height, depth, interlaced, seed):
    """RGB noise, stored uncompressed, so that the file is as large as the pixels."""
    rng = random.Random(seed)
    pixel_bytes = 3 * depth // 8
    compressor = zlib.compressobj(0)
    parts = []
    for x0, y0, dx, dy in (ADAM7 if interlaced else [(0, 0, 1, 1)]):
        columns = (width - x0 + dx - 1) // dx
        rows = (height - y0 + dy - 1) // dy
        if columns <= 0 or rows <= 0:
            continue
        for _ in range(rows):
            parts.append(compressor.compress(b"\x00" + rng.randbytes(columns * pixel_bytes)))
    parts.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, depth, 2, 0, 0, 1 if interlaced else 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header))
        data = b"".join(parts)
        for i in range(0, len(data), 1 << 24):
            out.write(chunk(b"IDAT", data[i:i + (1 << 24)]))
        out.write(chunk(b"IEND", b""))


def write_noise_bmp(path, width, height, top_down, seed):
    stride = (width * 3 + 3) // 4 * 4
    pixels = random.Random(seed).randbytes(stride * height)
    head = struct.pack("<2sIhhI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 24, 0,
                       len(pixels), 2835, 2835, 0, 0)
    Path(path).write_bytes(head + info + pixels)


def write_rle_moves_bmp(path, moves):
    pixels = b"\x01\x00" + b"\x00\x02\x00\x00" * moves + b"\x00\x01"
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 54 + len(palette)
    head = struct.pack("<2sIhhI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 8, 1, len(pixels), 2835, 2835, 2, 0)
    Path(path).write_bytes(head + info + palette + pixels)


def photo_ppm(width, height, seed):
    """Ramps with grain: compresses like a photograph, made a row at a time at C speed."""
    rng = random.Random(seed)
    grain = [bytes(min(255, max(0, 128 + int(rng.gauss(0, 12)))) for _ in range(width * 3))
             for _ in range(16)]
    rows = []
    for y in range(height):
        shade = 40 + 160 * y // height
        table = bytes(min(255, max(0, v - 128 + shade)) for v in range(256))
        rows.append(grain[y % 16].translate(table))
    return b"P6 %d %d 255\n" % (width, height) + b"".join(rows)


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    # One pixel (code 0) and the end code after the clear codes.
    ending = (0 | 5 << 3).to_bytes(1, "little")
    (folder / "gif-1x1-8M-clear-codes.gif").write_bytes(
        gif_of_codes(clear_codes(8 << 20) + ending, True))
    (folder / "gif-1x1-damaged-63MB.gif").write_bytes(gif_of_codes(clear_codes(168 << 20), False))
    (folder / "gif-1000x1000-most-clear-codes.gif").write_bytes(gif_most_clear_codes(1000, 1000, 4))

    ppm = photo_ppm(4600, 4600, 1)
    for name, options in (("arithmetic", ["-arithmetic"]),
                          ("arithmetic-progressive", ["-arithmetic", "-progressive"]),
                          ("huffman", [])):
        with open(folder / f"jpeg-4600x4600-{name}.jpg", "wb") as out:
            subprocess.run(["cjpeg", "-quality", "90", *options], input=ppm, stdout=out,
                           check=True)

    noise = b"P6 1672 1672 255\n" + random.Random(5).randbytes(1672 * 1672 * 3)
    with open(folder / "jpeg-1672x1672-arithmetic-noise.jpg", "wb") as out:
        subprocess.run(["cjpeg", "-quality", "100", "-sample", "1x1", "-arithmetic"], input=noise,
                       stdout=out, check=True)

    write_noise_png(folder / "png-3200x3200-16bit-interlaced.png", 3200, 3200, 16, True, 2)
    write_noise_png(folder / "png-3500x3500.png", 3500, 3500, 8, False, 3)
    write_noise_bmp(folder / "bmp-4600x4600.bmp", 4600, 4600, False, 6)
    write_noise_bmp(folder / "bmp-4600x4600-top-down.bmp", 4600, 4600, True, 6)
    write_rle_moves_bmp(folder / "bmp-1x1-rle-60MB.bmp", 15_000_000)


if __name__ == "__main__":
    main()
