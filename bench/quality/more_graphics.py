#!/usr/bin/python3
"""Draws graphics of the kinds the shared set has, but other colours and layouts, to check that a
change to the colour reduction holds beyond the pictures it was tried on: lettering on pink, light
blue, cream, lavender, peach, light green, light grey, beige and lemon grounds; dark warm
vignettes behind a lighter oval; dialogs on teal, blue and dark green desktops; a white word mark
on a dark warm ground.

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


def vignette(path, outer=(38, 26, 18), inner=(112, 82, 58), skin=(214, 160, 128), centre=(300, 210)):
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    r = np.hypot((xx - centre[0]) / 320, (yy - centre[1]) / 230)
    t = np.clip(r, 0, 1)[..., None]
    img = np.array(inner, float) * (1 - t) + np.array(outer, float) * t
    face = np.hypot((xx - centre[0]) / 90, (yy - centre[1] + 20) / 120)
    tone = np.array(skin, float) * (1 - 0.25 * np.clip(face, 0, 1))[..., None]
    img = np.where((face < 1)[..., None], tone, img)
    Image.fromarray(np.round(img).astype(np.uint8)).save(path)


def dialog(path, face=(212, 208, 200), desktop=(0, 128, 128)):
    im = Image.new("RGB", (W, H), desktop)
    d = ImageDraw.Draw(im)
    d.rectangle((60, 40, 580, 360), fill=face, outline=(64, 64, 64))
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
        d.rectangle((x, 320, x + 70, 345), fill=face, outline=(0, 0, 0))
        d.line((x + 1, 321, x + 69, 321), fill=(255, 255, 255))
        d.text((x + 20, 326), label, font=f, fill=(0, 0, 0))
    im.save(path)


def word_mark(path):
    im = Image.new("RGB", (W, H), (52, 44, 36))
    d = ImageDraw.Draw(im)
    d.text((60, 150), "Orbital Systems", font=font("DejaVuSans-Bold.ttf", 56), fill=(255, 255, 255))
    d.text((62, 240), "starting up", font=font("DejaVuSans.ttf", 20), fill=(230, 220, 200))
    im.save(path)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
lettering((242, 226, 232), os.path.join(out, "m1_lettering_pink.png"))
lettering((226, 236, 248), os.path.join(out, "m2_lettering_blue.png"))
lettering((248, 240, 212), os.path.join(out, "m3_lettering_cream.png"))
vignette(os.path.join(out, "m4_vignette.png"))
dialog(os.path.join(out, "m5_dialog.png"))
for name, ground in [("lavender", (230, 226, 246)), ("peach", (250, 228, 210)), ("green", (220, 240, 222)),
                     ("grey", (232, 232, 228)), ("beige", (240, 234, 220)), ("lemon", (250, 250, 215))]:
    lettering(ground, os.path.join(out, "n_lettering_%s.png" % name))
vignette(os.path.join(out, "n_vignette_brown.png"), (30, 22, 20), (96, 74, 60), (200, 150, 120), (340, 190))
vignette(os.path.join(out, "n_vignette_olive.png"), (44, 40, 26), (120, 108, 74), (225, 180, 140))
dialog(os.path.join(out, "n_dialog_grey.png"), (192, 192, 192), (58, 110, 165))
dialog(os.path.join(out, "n_dialog_cream.png"), (236, 233, 216), (40, 70, 50))
word_mark(os.path.join(out, "n_word_mark_dark.png"))
