#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: small bitmaps of every header form and bit depth, the
same behind option texts for the conversion, and boot logos and plane dumps made by our own
converter for the preview's readers.

    make_corpus.py OUT_DIR [--tarnwick PATH]

Without --tarnwick the preview corpus gets only the hand-made logos below."""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def palette_entries(bits):
    """2^bits entries cycling through a few colours of the 16-colour set and some in between."""
    colours = [(0, 0, 0), (255, 255, 255), (0, 0, 255), (0, 255, 0), (255, 0, 0), (128, 128, 128),
               (204, 204, 204), (64, 64, 64), (0, 16, 192), (10, 200, 90)]
    return [colours[i % len(colours)] for i in range(1 << bits)]


def info_header(size, width, height, bits):
    """The info header of `size` bytes: the core form up to 12, else the long layout cut or
    padded to `size`."""
    if size <= 12:
        return struct.pack("<IHHHH", size, width, height, 1, bits)[:max(size, 12)]
    full = struct.pack("<IIIHHIIIIII", size, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    full += bytes(64 - len(full))  # units to identifier: all zero
    return (full + bytes(max(0, size - 64)))[:size]


def pixel_rows(width, height, bits):
    """Rows bottom first, each padded to a multiple of 4 bytes, with a pattern of indices."""
    rows = b""
    per_byte = 8 // bits
    for r in range(height):
        row = bytearray()
        for x0 in range(0, width, per_byte):
            byte = 0
            for k in range(per_byte):
                index = ((x0 + k) * 7 + r * 3) % (1 << bits) if x0 + k < width else 0
                byte |= index << (8 - bits * (k + 1))
            row.append(byte)
        row += bytes(-len(row) % 4)
        rows += bytes(row)
    return rows


def bitmap(width, height, bits, header_size=40):
    header = info_header(header_size, width, height, bits)
    entry = 3 if header_size <= 12 else 4
    palette = b"".join(bytes((b, g, r)) + bytes(entry - 3) for b, g, r in palette_entries(bits))
    # The core header's fields occupy 12 bytes whatever the size field says.
    info_length = 12 if header_size <= 12 else header_size
    offset = 14 + info_length + len(palette)
    rows = pixel_rows(width, height, bits)
    file_header = struct.pack("<2sIhhI", b"BM", offset + len(rows), 0, 0, offset)
    return file_header + header + palette + rows


def bitmaps():
    """(name, bytes): every header form with every depth, and a few odd shapes."""
    out = []
    for header_size in (8, 12, 16, 40, 64, 108, 124):
        for bits in (1, 4, 8):
            out.append((f"h{header_size}_{bits}bpp_5x3", bitmap(5, 3, bits, header_size)))
    for width, height in ((1, 1), (17, 2), (33, 9), (100, 1), (1, 60)):
        out.append((f"w{width}_h{height}_4bpp", bitmap(width, height, 4)))
    out.append(("w640_h2_1bpp", bitmap(640, 2, 1)))
    out.append(("w2_h480_8bpp", bitmap(2, 480, 8)))
    # Larger than the reader's 64 KiB block, so that rows and seeks cross block boundaries.
    out.append(("w400_h200_8bpp", bitmap(400, 200, 8)))
    gap = bytearray(bitmap(30, 20, 4))
    rows = gap[struct.unpack_from("<I", gap, 10)[0]:]
    struct.pack_into("<I", gap, 10, 70000)
    out.append(("data_offset_70000", bytes(gap[:118]) + bytes(70000 - 118) + bytes(rows)))
    out.append(("cut_palette", bitmap(4, 4, 8)[:200]))
    out.append(("cut_rows", bitmap(9, 9, 4)[:-5]))
    return out


OPTION_TEXTS = ["", "/B15", "/M", "/F", "/HL /VT", "/HR /VB /F", "-b9 -hc -vc", "/B257 /M /HR",
                "/M /F", "/B-1", "/B99999999999"]


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def rle_plane(plane):
    """The boot logo's run-length code, written independently of the product: repeats of 4 to
    255, literals of 1 to 63, the end marker."""
    out = bytearray()
    i = 0
    pending = bytearray()

    def flush():
        while pending:
            chunk = pending[:63]
            out.append(4 * len(chunk))
            out.extend(chunk)
            del pending[:63]

    while i < len(plane):
        run = 1
        while i + run < len(plane) and plane[i + run] == plane[i] and run < 255:
            run += 1
        if run >= 4:
            flush()
            out.extend((0, run, plane[i]))
        else:
            pending.extend(plane[i:i + run])
        i += run
    flush()
    out.extend((0, 0))
    return bytes(out)


def boot_logo(planes):
    encoded = [rle_plane(p) for p in planes]
    directory = b""
    offset = 32
    for e in encoded:
        directory += struct.pack("<II", offset, len(e))
        offset += len(e)
    return directory + b"".join(encoded)


def preview_seeds(out, tarnwick):
    write(out, "logo_black.lgo", boot_logo([bytes(38400)] * 4))
    write(out, "logo_stripes.lgo",
          boot_logo([bytes((k * (n + 1)) % 7 for k in range(38400)) for n in range(4)]))
    if not tarnwick:
        return
    with tempfile.TemporaryDirectory() as work:
        pictures = [("small", bitmap(33, 9, 4), ["/B3"]),
                    ("full", bitmap(640, 3, 1), ["/F", "/VB"]),
                    ("dump", bitmap(17, 2, 8), ["/M", "/HL", "/VT"])]
        for name, data, options in pictures:
            write(work, name + ".bmp", data)
            subprocess.run([os.path.abspath(tarnwick), name] + options, cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
        for produced in sorted(os.listdir(work)):
            if produced.endswith(".bmp"):
                continue
            with open(os.path.join(work, produced), "rb") as f:
                write(out, "made_" + produced, f.read())


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour_type, depth, raw_rows, extra=b""):
    """A PNG written here, so the seeds need no imaging library: filter 0 on every row."""
    chunk = png_chunk
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    data = b"".join(b"\0" + row for row in raw_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(data)) +
            chunk(b"IEND", b""))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def interlaced_grey_png(width, height, end=True):
    """An Adam7 grey PNG; without its end chunk when `end` is false."""
    data = b""
    for x0, y0, dx, dy in ADAM7:
        columns = range(x0, width, dx)
        if not columns:
            continue
        for y in range(y0, height, dy):
            data += b"\0" + bytes((x * 37 + y * 11) % 256 for x in columns)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 1)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(data))
    return out + (png_chunk(b"IEND", b"") if end else b"")


def rle8_bitmap(width, height, codes):
    """An RLE8 bitmap of two colours."""
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(codes), 0, 0, 2, 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(codes), 0, 0, offset) + info + palette + codes


def hostile_seeds(out):
    """Files whose claims once cost far more than their size: text chunks, passes cut short,
    runs past the edge, slivers of a picture."""
    text = (png_chunk(b"zTXt", b"k\0\0" + zlib.compress(b"a" * 4000)) +
            png_chunk(b"iTXt", b"k\0\1\0\0\0" + zlib.compress(b"b" * 4000)) +
            png_chunk(b"sPLT", b"p\0\x08" + bytes(6 * 8)) + png_chunk(b"tEXt", b"k\0v"))
    write(out, "text_chunks.png", png(2, 2, 0, 8, [b"\x10\x20", b"\x30\x40"], text))
    write(out, "interlaced_grey.png", interlaced_grey_png(9, 7))
    write(out, "interlaced_no_end.png", interlaced_grey_png(9, 7, end=False))
    whole = interlaced_grey_png(9, 7)
    write(out, "interlaced_cut.png", whole[:len(whole) * 2 // 3])
    runs = b"\xff\x01" * 40 + b"\x00\x00" + b"\x00\x02\x01\x02" + b"\x03\x01\x00\x00\x00\x01"
    write(out, "rle8_runs_past_edge.bmp", rle8_bitmap(3, 5, runs))
    write(out, "rle8_tall_sliver.bmp", rle8_bitmap(1, 300000, b"\x00\x01"))


def prepare_seeds(out):
    """Pictures of every format the decoders know, small, for the prepare path."""
    for name, data in bitmaps()[::3]:
        write(out, name + ".bmp", data)
    rgba = [bytes((x * 40 % 256, y * 60 % 256, 128, 255 - x * 30)) for y in range(4) for x in range(5)]
    write(out, "rgba8.png", png(5, 4, 6, 8, [b"".join(rgba[y * 5:y * 5 + 5]) for y in range(4)]))
    write(out, "grey16.png", png(3, 3, 0, 16, [struct.pack(">HHH", 0, 30000 * y, 65535) for y in range(3)]))
    write(out, "palette2.png", png(8, 2, 3, 1, [b"\x5a", b"\xa5"], png_chunk(b"PLTE", bytes((255, 0, 0, 0, 0, 255)))))
    hostile_seeds(out)
    try:
        from PIL import Image
    except ImportError:
        return
    picture = Image.new("RGB", (40, 30))
    picture.putdata([(x * 6, y * 8, (x * y) % 256) for y in range(30) for x in range(40)])
    picture.save(os.path.join(out, "baseline.jpg"), quality=80)
    picture.save(os.path.join(out, "progressive.jpg"), progressive=True)
    picture.convert("L").save(os.path.join(out, "grey.jpg"))
    picture.convert("CMYK").save(os.path.join(out, "cmyk.jpg"))
    picture.convert("P", palette=Image.ADAPTIVE, colors=16).save(os.path.join(out, "sixteen.gif"),
                                                                  transparency=3)
    picture.save(os.path.join(out, "interlaced.png"), interlace=1)
    # A progressive JPEG whose second scan, with its tables, comes again and again; one behind
    # many APP1 markers with a turning EXIF orientation last.
    with open(os.path.join(out, "progressive.jpg"), "rb") as f:
        progressive = f.read()
    scans = [i for i in range(len(progressive) - 1) if progressive[i:i + 2] == b"\xff\xda"]
    tables = [i for i in range(len(progressive) - 1) if progressive[i:i + 2] == b"\xff\xc4"]
    start = min([t for t in tables if scans[0] < t < scans[1]] or [scans[1]])
    end = min([t for t in tables if scans[1] < t < scans[2]] or [scans[2]])
    write(out, "repeated_scans.jpg", progressive[:end] + progressive[start:end] * 30 + progressive[end:])
    tiff = b"MM\0*\0\0\0\x08\0\x01" + struct.pack(">HHIHH", 0x112, 3, 1, 6, 0) + bytes(4)
    exif = b"Exif\0\0" + tiff
    app1 = (b"\xff\xe1" + struct.pack(">H", 202) + b"x" * 200) * 5
    app1 += b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif
    with open(os.path.join(out, "baseline.jpg"), "rb") as f:
        baseline = f.read()
    write(out, "many_app1_turned.jpg", baseline[:2] + app1 + baseline[2:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--tarnwick", help="the built converter, to make logos and dumps")
    args = parser.parse_args()
    dirs = {name: os.path.join(args.out, name)
            for name in ("bitmap", "convert", "preview", "prepare")}
    for d in dirs.values():
        os.makedirs(d, exist_ok=True)
    for k, (name, data) in enumerate(bitmaps()):
        write(dirs["bitmap"], name + ".bmp", data)
        options = OPTION_TEXTS[k % len(OPTION_TEXTS)]
        write(dirs["convert"], f"{name}_opt{k % len(OPTION_TEXTS)}", options.encode() + b"\0" + data)
    for k, options in enumerate(OPTION_TEXTS):
        write(dirs["convert"], f"options_only_{k}", options.encode())
    preview_seeds(dirs["preview"], args.tarnwick)
    prepare_seeds(dirs["prepare"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
