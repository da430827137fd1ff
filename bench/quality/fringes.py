#!/usr/bin/python3
"""Coloured fringes on lettering: of the pixels of a graphic that are not its ground (its most
common colour) and have about no hue (CIELAB chroma under 12: grey or black ink and its smoothed
edges), the share that a 16-colour result shows in a colour of chroma over 40, and the mean
CIELAB distance of all the non-ground pixels from the picture.

    bench/quality/fringes.py PICTURE RESULT [RESULT...]

Needs python3-pil, python3-numpy and python3-skimage."""
import sys

import numpy as np
from PIL import Image
from skimage.color import rgb2lab


def load(path):
    return np.array(Image.open(path).convert("RGB")).astype(np.int64)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    picture = load(sys.argv[1])
    keys = (picture[..., 0] << 16) | (picture[..., 1] << 8) | picture[..., 2]
    values, counts = np.unique(keys, return_counts=True)
    lettering = keys != values[counts.argmax()]
    lab = rgb2lab(picture.astype(np.uint8))
    neutral = lettering & (np.hypot(lab[..., 1], lab[..., 2]) < 12)
    for path in sys.argv[2:]:
        result = rgb2lab(load(path).astype(np.uint8))
        coloured = np.hypot(result[..., 1], result[..., 2]) > 40
        distance = np.sqrt(((result - lab) ** 2).sum(-1))[lettering].mean()
        print("%-40s grey ink coloured %5.1f%% of %d, mean distance %.1f"
              % (path, 100 * coloured[neutral].mean(), neutral.sum(), distance))


main()
