#!/usr/bin/python3
"""Draws graphics of the kinds the shared set has, but other colours and layouts, to check that a
change to the colour reduction holds beyond the pictures it was tried on: lettering on a pink, a
light blue and a cream ground, a dark warm vignette behind a lighter oval, a dialog on a teal
desktop.

    bench/quality/more_graphics.py DIR

Needs python3-pil, python3-numpy and fonts-dejavu-core. Deterministic."""
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

W, H = 640, 400
FONTS = "/usr/share/fonts/truetype/dejavu/"


def font(name, size):
    return ImageFont.truetype(FONTS + name, size)


def lettering(ground, path):
    im = Image.new("RGB", (W, H), ground)
    d = ImageDraw.Draw(im)
    inks = [(0, 0, 0), (170, 30, 30), (30, 60, 150), (80, 80, 80), (20, 110, 70)]
    y = 8
    for size in (10, 12, 14, 18, 26):
        for i, ink in enumerate(inks):
            d.text((8 + 126 * i, y), "Aa%d sample" % size, font=font("DejaVuSans.ttf", size), fill=ink)
        y += size + 10
    d.text((8, y + 10), "Bold 16: system start", font=font("DejaVuSans-Bold.ttf", 16), fill=(0, 0, 0))
    d.text((8, y + 40), "Serif 30 ground", font=font("DejaVuSerif.ttf", 30), fill=(60, 60, 60))
    d.rectangle((400, 250, 620, 380), outline=(0, 0, 0))
    d.text((410, 300), "boxed 12px words", font=font("DejaVuSans.ttf", 12), fill=(0, 0, 0))
    im.save(path)


def vignette(path):
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    r = np.hypot((xx - 300) / 320, (yy - 210) / 230)
    outer, inner = np.array([38, 26, 18.0]), np.array([112, 82, 58.0])
    t = np.clip(r, 0, 1)[..., None]
    img = inner * (1 - t) + outer * t
    face = np.hypot((xx - 300) / 90, (yy - 190) / 120)
    skin = np.array([214, 160, 128.0]) * (1 - 0.25 * np.clip(face, 0, 1))[..., None]
    img = np.where((face < 1)[..., None], skin, img)
    Image.fromarray(np.round(img).astype(np.uint8)).save(path)


def dialog(path):
    im = Image.new("RGB", (W, H), (0, 128, 128))
    d = ImageDraw.Draw(im)
    d.rectangle((60, 40, 580, 360), fill=(212, 208, 200), outline=(64, 64, 64))
    for x in range(62, 579):
        t = (x - 62) / 516
        d.line((x, 42, x, 62), fill=(int(10 + 156 * t), int(36 + 166 * t), int(106 + 134 * t)))
    d.text((70, 45), "Display settings", font=font("DejaVuSans-Bold.ttf", 13), fill=(255, 255, 255))
    f = font("DejaVuSans.ttf", 11)
    for i, label in enumerate(("Screen area", "Colours", "Refresh rate", "Font size")):
        d.text((80, 90 + 34 * i), label + ":", font=f, fill=(0, 0, 0))
        d.rectangle((200, 86 + 34 * i, 420, 106 + 34 * i), fill=(255, 255, 255), outline=(128, 128, 128))
        d.text((206, 90 + 34 * i), "640 by 480 pixels", font=f, fill=(0, 0, 0))
    d.text((80, 240), "Disabled option", font=f, fill=(128, 128, 128))
    d.text((81, 241), "Disabled option", font=f, fill=(255, 255, 255))
    d.text((80, 240), "Disabled option", font=f, fill=(128, 128, 128))
    for i, label in enumerate(("OK", "Cancel", "Apply")):
        x = 330 + 80 * i
        d.rectangle((x, 320, x + 70, 345), fill=(212, 208, 200), outline=(0, 0, 0))
        d.line((x + 1, 321, x + 69, 321), fill=(255, 255, 255))
        d.text((x + 20, 326), label, font=f, fill=(0, 0, 0))
    im.save(path)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
lettering((242, 226, 232), os.path.join(out, "m1_lettering_pink.png"))
lettering((226, 236, 248), os.path.join(out, "m2_lettering_blue.png"))
lettering((248, 240, 212), os.path.join(out, "m3_lettering_cream.png"))
vignette(os.path.join(out, "m4_vignette.png"))
dialog(os.path.join(out, "m5_dialog.png"))
