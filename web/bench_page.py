#!/usr/bin/env python3
"""How fast the page is in headless Chromium, on a 12-megapixel photo (4000 by 3000, made here).

    bench_page.py --page build/web --programs BUILD [--rounds 5] [--one-file]

With --one-file it opens build/web/tarnwick.html from file:// instead of serving the folder.
The longest task on the page's main thread (as the browser's long task timing reports them: 50 ms
or more) is printed from the page's load to its first picture drawn, which it opens at once, and
for each round's open. Prints the median and the slowest of each figure over the rounds:
- open: from the file chosen in the picker to its screen drawn on the canvas, as the page times
  it (reading the file, decoding in the core, fitting, colour reduction, composing and drawing),
  next to tarnwick-prepare from BUILD on the same file in the same run, and as
  seen from outside (the same and the test driver's round trip; the fit for the other screen
  height, which the worker makes ahead afterwards, is in neither);
- redraw after each kind of option change, as the page times it.
The CPU time the browser spends on an open is printed too: on a busy machine the wall-clock
figures grow with the load, the CPU time does not.
A benchmark, not a test: it fails on nothing but a page that does not draw.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_harness import Page, PageServer, one_file_url  # noqa: E402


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


# Every long task from the start of the page's load, as [start, duration] in the page's clock.
LONG_TASKS = """
window.tarnwickLongTasks = [];
new PerformanceObserver((list) => {
  for (const task of list.getEntries()) {
    window.tarnwickLongTasks.push([task.startTime, task.duration]);
  }
}).observe({type: 'longtask', buffered: true});
"""


def longest_task(page, since, until):
    """The longest main-thread task that began between two readings of the page's clock; 0 when
    none took 50 ms."""
    time.sleep(0.3)  # the browser reports long tasks a little after they end
    tasks = page.js("return window.tarnwickLongTasks")
    return max([duration for start, duration in tasks if since <= start < until], default=0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="folder of the built page")
    parser.add_argument("--programs", required=True,
                        help="folder holding tarnwick-prepare built natively")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--one-file", action="store_true",
                        help="open tarnwick.html from file:// instead of the served page")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tarnwick-bench-") as folder:
        photo = os.path.join(folder, "photo.jpg")
        make_photo(photo)
        server = None if args.one_file else PageServer(os.path.abspath(args.page))
        url = one_file_url(args.page) if args.one_file else server.url
        page = Page(url, timeout=120, before_load=LONG_TASKS)
        try:
            # A picture as soon as the page can take one, while the worker still warms up.
            if page.open_files(photo) != "drawn":
                raise SystemExit(f"the page did not draw the photo: {page.message()}")
            first_drawn = page.js("return performance.now()")
            first_longest = longest_task(page, 0, first_drawn)
            first_open = page.timings()["open"][-1]
            longest = []
            outside = []
            cpu = []
            changes = {"background": [], "alignment": [], "full screen": [],
                       "colour reduction": []}
            for _ in range(args.rounds):
                page.choose()
                # A fresh picture each round: the page keeps nothing from the last one.
                time.sleep(1)  # lets the fit made ahead and any earlier work finish
                cpu_start = page.browser_cpu_seconds()
                start = time.perf_counter()
                page_start = page.js("return performance.now()")
                if page.open_files(photo) != "drawn":
                    raise SystemExit(f"the page did not draw the photo: {page.message()}")
                outside.append((time.perf_counter() - start) * 1000)
                cpu.append((page.browser_cpu_seconds() - cpu_start) * 1000)
                longest.append(longest_task(page, page_start, page.js("return performance.now()")))
                for change, choice in (("background", {"background": 9}),
                                       ("alignment", {"background": 9, "h_align": "L"}),
                                       ("full screen", {"background": 9, "h_align": "L",
                                                        "full": True}),
                                       ("colour reduction", {"background": 9, "h_align": "L",
                                                             "full": True, "dither": "none"})):
                    time.sleep(1)  # a user looks at the screen before changing it
                    page.choose(**choice)
                    changes[change].append(page.timings()["redraw"][-1])
            # The rounds' own, after the first open's.
            opens = page.timings()["open"][1:]
            composes = page.timings()["compose"][1:]
            longest_anywhere = longest_task(page, 0, float("inf"))
        finally:
            page.close()
            if server:
                server.close()
        program = []
        for _ in range(args.rounds):
            start = time.perf_counter()
            subprocess.run([os.path.join(args.programs, "tarnwick-prepare"), photo,
                            os.path.join(folder, "photo.bmp")], check=True, capture_output=True)
            program.append((time.perf_counter() - start) * 1000)

    def line(label, values):
        print(f"{label:<44} median {statistics.median(values):7.1f} ms   "
              f"slowest {max(values):7.1f} ms")

    print(f"12-megapixel JPEG (4000x3000), {args.rounds} rounds, headless Chromium, "
          f"{'tarnwick.html from file://' if args.one_file else 'served page'}, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"{'page load to first picture drawn':<44}        {first_drawn:7.1f} ms "
          f"(of which its open {first_open:.1f} ms)")
    print(f"{'  longest main-thread task in it':<44}        {first_longest:7.1f} ms")
    line("longest main-thread task in an open", longest)
    line("open: file chosen to screen drawn (page)", opens)
    line("open: file chosen to screen drawn (outside)", outside)
    line("worker's compose, opens and changes alike", composes)
    line("tarnwick-prepare on the same file", program)
    print(f"{'page open / tarnwick-prepare (medians)':<44}        "
          f"{statistics.median(opens) / statistics.median(program):7.2f}")
    line("open: CPU time of all of Chromium's processes", cpu)
    for change, values in changes.items():
        line(f"redraw after a change of {change}", values)
    print(f"{'longest main-thread task in the whole run':<44}        {longest_anywhere:7.1f} ms")


if __name__ == "__main__":
    main()
