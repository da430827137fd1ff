#!/usr/bin/python3
"""Writes large photo-like pictures for the prepare benchmarks: a skimage photo enlarged, with a
little grain so that it compresses like a camera's picture.

    make_big_pictures.py OUT_DIR

OUT_DIR receives photo.jpg (4000x3000), huge.png (11500x8600, just under the 100 million pixel limit), big.gif (8000x6000) and
big.bmp (8000x6000, 24 bits)."""
import os
import sys

import numpy as np
import skimage.data
from PIL import Image


def photo(width, height, seed):
    base = Image.fromarray(skimage.data.astronaut()).resize((width, height), Image.BICUBIC)
    grain = np.random.default_rng(seed).normal(0, 6, (height, width, 1))
    pixels = np.clip(np.asarray(base, dtype=np.float32) + grain, 0, 255).astype(np.uint8)
    return Image.fromarray(pixels)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    photo(4000, 3000, 1).save(os.path.join(out, "photo.jpg"), quality=90)
    photo(11500, 8600, 2).save(os.path.join(out, "huge.png"), compress_level=1)
    big = photo(8000, 6000, 3)
    big.save(os.path.join(out, "big.bmp"))
    big.quantize(256).save(os.path.join(out, "big.gif"), interlace=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
