#!/usr/bin/env python3
"""How fast the page is in headless Chromium, on a 12-megapixel photo (4000 by 3000, made here).

    bench_page.py --page build/web [--rounds 5]

Prints the median and the slowest of each figure over the rounds:
- open: from the file chosen in the picker to its screen drawn on the canvas, as the page times
  it (decoding, copying into the core, fitting, colour reduction, composing and drawing), and as
  seen from outside until the page is idle again (the same, the fit for the other screen height
  that the page makes ahead, and the test driver's round trip);
- redraw after each kind of option change, as the page times it.
The CPU time the browser spends on an open is printed too: on a busy machine the wall-clock
figures grow with the load, the CPU time does not.
A benchmark, not a test: it fails on nothing but a page that does not draw.
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_harness import Page, PageServer  # noqa: E402


def make_photo(path, width=4000, height=3000):
    """A photo-like picture: a sky gradient, rolling hills, a sun and fine grain."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    sky = np.stack([60 + 120 * y / height, 120 + 80 * y / height, 230 - 60 * y / height], -1)
    hills = height * (0.6 + 0.08 * np.sin(x / width * 9) + 0.04 * np.sin(x / width * 23))
    ground = np.stack([40 + 60 * x / width, 110 + 50 * np.sin(y / 90), 40 + 0 * x], -1)
    picture = np.where((y > hills)[..., None], ground, sky)
    sun = (x - width * 0.7) ** 2 + (y - height * 0.3) ** 2 < (height * 0.1) ** 2
    picture[sun] = (250, 220, 120)
    grain = np.random.default_rng(12).normal(0, 6, picture.shape)
    Image.fromarray(np.clip(picture + grain, 0, 255).astype(np.uint8)).save(path, quality=90)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="folder of the built page")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tarnwick-bench-") as folder:
        photo = os.path.join(folder, "photo.jpg")
        make_photo(photo)
        server = PageServer(os.path.abspath(args.page))
        page = Page(server.url, timeout=120)
        try:
            outside = []
            cpu = []
            changes = {"background": [], "alignment": [], "full screen": [],
                       "colour reduction": []}
            for _ in range(args.rounds):
                page.choose()
                # A fresh picture each round: the page keeps nothing from the last one.
                time.sleep(1)  # lets the warm-up and any earlier work finish
                cpu_start = page.browser_cpu_seconds()
                start = time.perf_counter()
                if page.open_files(photo) != "drawn":
                    raise SystemExit(f"the page did not draw the photo: {page.message()}")
                outside.append((time.perf_counter() - start) * 1000)
                cpu.append((page.browser_cpu_seconds() - cpu_start) * 1000)
                for change, choice in (("background", {"background": 9}),
                                       ("alignment", {"background": 9, "h_align": "L"}),
                                       ("full screen", {"background": 9, "h_align": "L",
                                                        "full": True}),
                                       ("colour reduction", {"background": 9, "h_align": "L",
                                                             "full": True, "dither": "none"})):
                    time.sleep(1)  # a user looks at the screen before changing it
                    page.choose(**choice)
                    changes[change].append(page.timings()["redraw"][-1])
            opens = page.timings()["open"]
            decodes = page.timings()["decode"]
        finally:
            page.close()
            server.close()

    def line(label, values):
        print(f"{label:<44} median {statistics.median(values):7.1f} ms   "
              f"slowest {max(values):7.1f} ms")

    print(f"12-megapixel JPEG (4000x3000), {args.rounds} rounds, headless Chromium, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    line("open: file chosen to screen drawn (page)", opens)
    line("open: file chosen to page idle (outside)", outside)
    line("  of which the browser's decoding", decodes)
    line("open: CPU time of all of Chromium's processes", cpu)
    for change, values in changes.items():
        line(f"redraw after a change of {change}", values)


if __name__ == "__main__":
    main()
