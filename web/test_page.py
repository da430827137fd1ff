#!/usr/bin/env python3
"""The web page in a real browser: what it downloads must be what the programs write.

    test_page.py --programs BUILD --page build/web [--screenshots docs] [TESTS...]

BUILD holds tarnwick, tarnwick-prepare and tarnwick-preview built natively; build/web the page as
web/build.sh leaves it. Every test runs twice: on the page as a web server gives it
(ServedPageTest) and on tarnwick.html opened from the disk (OneFilePageTest). Pictures are made
here with Pillow.
"""
import argparse
import base64
import io
import itertools
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from PIL import Image, ImageDraw
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_harness import DESKTOP, PHONE, Page, PageServer, one_file_url  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "examples", "sample.bmp")
ARGS = None


def damaged_logo(what):
    return f"This logo file is damaged ({what}), so it cannot be shown or used."


def damaged_dumps(what):
    return f"These dumps are damaged ({what}), so they cannot be shown or used."


def run(program, *args, cwd, check=True):
    return subprocess.run([os.path.join(ARGS.programs, program), *args], cwd=cwd,
                          capture_output=True, text=True, check=check)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def png_bytes(width, height, colour_type, depth, sample, interlaced=False):
    """A PNG written here, as Pillow writes neither interlaced nor 16-bit colour ones: `sample(x,
    y)` gives a pixel's samples, each of `depth` bits."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour_type]
    size = depth // 8

    def rows(xs, ys):
        data = bytearray()
        for y in ys:
            data.append(0)
            for x in xs:
                for value in sample(x, y)[:channels]:
                    data += value.to_bytes(size, "big")
        return data

    if interlaced:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
                  (1, 0, 2, 2), (0, 1, 1, 2)]
        raw = bytearray()
        for x0, y0, dx, dy in passes:
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if len(xs) and len(ys):
                raw += rows(xs, ys)
    else:
        raw = rows(range(width), range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))

    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def preview_rgba(bmp):
    """The 640x480 4-bit picture tarnwick-preview writes, as RGBA rows top first."""
    offset = struct.unpack_from("<I", bmp, 10)[0]
    palette = [bmp[54 + 4 * i:54 + 4 * i + 3] for i in range(16)]
    out = bytearray()
    for y in range(480):
        row = bmp[offset + (479 - y) * 320:offset + (480 - y) * 320]
        for byte in row:
            for index in (byte >> 4, byte & 0xF):
                blue, green, red = palette[index]
                out += bytes((red, green, blue, 255))
    return bytes(out)


class Choices:
    def __init__(self, background=0, h_align="C", v_align="C", full=False, enlarge=False,
                 dither="best"):
        self.background, self.h_align, self.v_align = background, h_align, v_align
        self.full, self.enlarge, self.dither = full, enlarge, dither

    def prepare_args(self):
        args = ["--background", str(self.background), "--dither", self.dither]
        return args + (["--full"] if self.full else []) + (["--enlarge"] if self.enlarge else [])

    def tarnwick_args(self):
        args = [f"/B{self.background}", f"/H{self.h_align}", f"/V{self.v_align}"]
        return args + (["/F"] if self.full else [])

    def __repr__(self):
        return repr(vars(self))


class PageTests:
    """The tests, for either way of opening the page; the classes below say which."""

    @classmethod
    def open_page(cls):
        """Opens the page; returns what closes what it needed besides the browser."""
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.close_page = cls.open_page()
        cls.work = tempfile.TemporaryDirectory(prefix="tarnwick-page-")
        cls.pictures = cls.make_pictures(cls.work.name)

    @classmethod
    def tearDownClass(cls):
        cls.page.close()
        cls.close_page()
        cls.work.cleanup()

    @staticmethod
    def make_pictures(folder):
        pictures = {}
        # Opaque shapes, holes that are fully clear and a band that is half clear.
        clear = Image.new("RGBA", (200, 120), (0, 0, 0, 0))
        draw = ImageDraw.Draw(clear)
        draw.ellipse((10, 10, 110, 110), fill=(220, 40, 30, 255))
        draw.rectangle((90, 30, 190, 90), fill=(30, 90, 220, 255))
        draw.rectangle((0, 100, 199, 119), fill=(250, 250, 60, 128))
        pictures["clear"] = os.path.join(folder, "clear.png")
        clear.save(pictures["clear"])
        # A photo-like picture: smooth gradients and a few hard edges.
        photo = Image.new("RGB", (360, 240))
        photo.putdata([(x * 255 // 359, y * 255 // 239, (x + y) * 255 // 598)
                       for y in range(240) for x in range(360)])
        ImageDraw.Draw(photo).ellipse((120, 60, 240, 180), fill=(240, 230, 210))
        pictures["photo"] = os.path.join(folder, "photo.jpg")
        photo.save(pictures["photo"], quality=90)
        # A phone's photo taken upright: stored on its side, with the turn in its EXIF data.
        exif = Image.Exif()
        exif[0x0112] = 6
        pictures["turned"] = os.path.join(folder, "turned.jpg")
        photo.crop((0, 0, 300, 200)).save(pictures["turned"], quality=85, exif=exif)
        # Progressive, larger than the screen so that the decoder shrinks it, in the orientations
        # that mirror, turn or both.
        for orientation in (2, 3, 5, 8):
            exif[0x0112] = orientation
            pictures[f"turned{orientation}"] = os.path.join(folder, f"turned{orientation}.jpg")
            photo.resize((1440, 960)).save(pictures[f"turned{orientation}"], quality=80,
                                           progressive=True, exif=exif)

        def write(name, data):
            pictures[name] = os.path.join(folder, name)
            with open(pictures[name], "wb") as f:
                f.write(data)

        def smooth(x, y):
            return [x * 65535 // 299, y * 65535 // 199, (x + y) * 32767 // 499,
                    65535 if (x // 40 + y // 40) % 3 else x * 200]

        write("deep.png", png_bytes(300, 200, 6, 16, smooth))
        write("interlaced.png", png_bytes(300, 200, 2, 8,
                                          lambda x, y: [v >> 8 for v in smooth(x, y)],
                                          interlaced=True))
        # Opaque and 400 by 400: with full screen, enlarge and background 9 it once came out as
        # with background 0.
        square = photo.resize((400, 400))
        pictures["square.png"] = os.path.join(folder, "square.png")
        square.save(pictures["square.png"])
        pictures["square.gif"] = os.path.join(folder, "square.gif")
        square.quantize(64).save(pictures["square.gif"])
        # A GIF with a clear colour.
        clear_gif = clear.convert("RGB").quantize(32)
        pictures["clear.gif"] = os.path.join(folder, "clear.gif")
        clear_gif.save(pictures["clear.gif"], transparency=0)
        # Over the limits: its header alone says 20000 by 20000; the pixels are never reached.
        header = struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0)
        write("huge.png", b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + header
              + struct.pack(">I", zlib.crc32(b"IHDR" + header)))
        return pictures

    def command_line_files(self, picture, choices, dumps):
        """What tarnwick-prepare and tarnwick write for `picture` with `choices`."""
        with tempfile.TemporaryDirectory(dir=self.work.name) as out:
            run("tarnwick-prepare", picture, "picture.bmp", *choices.prepare_args(), cwd=out)
            run("tarnwick", "picture", *choices.tarnwick_args(), cwd=out)
            files = {".lgo": read(os.path.join(out, "picture.lgo")),
                     ".bmp": read(os.path.join(out, "picture.bmp"))}
            if dumps:
                run("tarnwick", "picture", *choices.tarnwick_args(), "/M", cwd=out)
                for n in range(4):
                    files[f".vr{n}"] = read(os.path.join(out, f"picture.vr{n}"))
            return files

    def assert_downloads_match(self, picture, choices, dumps=False):
        expected = self.command_line_files(picture, choices, dumps)
        base = os.path.splitext(os.path.basename(picture))[0] + "-logo"
        buttons = {".lgo": "#saveLogo", ".bmp": "#saveBitmap"}
        if dumps:
            buttons.update({f".vr{n}": f"#dumpButtons button[data-plane='{n}']" for n in range(4)})
        for extension, button in buttons.items():
            name, data = self.page.download(button)
            self.assertEqual(name, base + extension)
            self.assertTrue(data == expected[extension],
                            f"{name} differs from the command line's for {choices}")

    def test_sample_downloads_equal_the_programs_files(self):
        cases = [
            (Choices(), True),
            (Choices(background=9, h_align="L", v_align="T", dither="none"), True),
            (Choices(background=14, h_align="R", v_align="B", full=True), False),
            (Choices(background=3, enlarge=True), True),
        ]
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        for choices, dumps in cases:
            with self.subTest(choices=choices):
                self.page.choose(**vars(choices))
                self.assertEqual(self.page.message(), "")
                self.assert_downloads_match(SAMPLE, choices, dumps)
                commands = self.page.commands().splitlines()
                self.assertEqual(commands[0], " ".join(
                    ["tarnwick-prepare", "sample.bmp", "sample-logo.bmp",
                     "--background", str(choices.background)]
                    + (["--full"] if choices.full else [])
                    + (["--enlarge"] if choices.enlarge else [])
                    + ["--dither", choices.dither]))
                self.assertEqual(commands[1],
                                 " ".join(["tarnwick", "sample-logo", *choices.tarnwick_args()]))
                self.assertEqual(self.element_disabled("#saveDumps"), not dumps)
                # Greyed out dumps say why, next to them.
                self.assertEqual(self.page.element("#dumpsWhy").is_displayed(), choices.full)

    def element_disabled(self, css):
        return self.page.element(css).get_attribute("disabled") is not None

    def test_transparent_png_and_jpegs_downloads_equal_the_programs_files(self):
        for key, choices in (("clear", Choices(background=5, v_align="B")),
                             ("photo", Choices(background=2, h_align="R")),
                             ("turned", Choices(dither="none"))):
            with self.subTest(picture=key):
                self.assertEqual(self.page.open_files(self.pictures[key]), "drawn",
                                 self.page.message())
                self.page.choose(**vars(choices))
                self.assert_downloads_match(self.pictures[key], choices, dumps=True)
                if key == "turned":
                    _, bitmap = self.page.download("#saveBitmap")
                    self.assertEqual(struct.unpack_from("<II", bitmap, 18), (200, 300))

    def test_every_format_downloads_equal_the_programs_files(self):
        full = Choices(background=9, full=True, enlarge=True)
        cases = [("deep.png", Choices(background=4)), ("interlaced.png", Choices(v_align="T")),
                 ("turned2", Choices()), ("turned3", Choices(full=True)),
                 ("turned5", Choices(enlarge=True, dither="none")), ("turned8", full),
                 ("clear.gif", Choices(background=12)), ("square.png", full),
                 ("square.gif", full), ("square.png", Choices(background=9, enlarge=True))]
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        for key, choices in cases:
            with self.subTest(picture=key, choices=choices):
                # Choices first, then the file: the first screen is made for them.
                self.page.choose(**vars(choices))
                self.assertEqual(self.page.open_files(self.pictures[key]), "drawn",
                                 self.page.message())
                self.assert_downloads_match(self.pictures[key], choices, dumps=not choices.full)

    def test_a_picture_over_the_limits_gets_the_programs_message(self):
        prepare = run("tarnwick-prepare", "huge.png", "huge.bmp", cwd=self.work.name,
                      check=False)
        self.assertEqual(prepare.returncode, 4)
        self.assertEqual(self.page.open_files(self.pictures["huge.png"]), "error")
        self.assertEqual(self.page.message(), prepare.stderr.strip())
        # The page goes on as before.
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())

    def test_a_boot_logo_without_its_extension_opens_as_a_logo(self):
        with tempfile.TemporaryDirectory(dir=self.work.name) as out:
            run("tarnwick-prepare", SAMPLE, "sample.bmp", cwd=out)
            run("tarnwick", "sample", cwd=out)
            run("tarnwick-preview", "sample.lgo", "preview.bmp", cwd=out)
            os.rename(os.path.join(out, "sample.lgo"), os.path.join(out, "OS2LOGO"))
            self.assertEqual(self.page.open_files(os.path.join(out, "OS2LOGO")), "drawn",
                             self.page.message())
            self.assertTrue(self.page.canvas_rgba() == preview_rgba(
                read(os.path.join(out, "preview.bmp"))), "canvas differs from the preview")
            self.assertEqual(self.page.commands(), "tarnwick-preview OS2LOGO")
            _, logo = self.page.download("#saveLogo")
            self.assertEqual(logo, read(os.path.join(out, "OS2LOGO")))

    def test_a_dropped_picture_opens_as_a_chosen_one_does(self):
        self.assertEqual(self.page.drop_file(self.pictures["clear"]), "drawn", self.page.message())
        self.page.choose()
        self.assert_downloads_match(self.pictures["clear"], Choices())

    def test_an_opened_logo_shows_what_tarnwick_preview_draws(self):
        with tempfile.TemporaryDirectory(dir=self.work.name) as out:
            choices = Choices(background=1, h_align="L", v_align="B", dither="best")
            run("tarnwick-prepare", SAMPLE, "sample.bmp", *choices.prepare_args(), cwd=out)
            run("tarnwick", "sample", *choices.tarnwick_args(), cwd=out)
            run("tarnwick", "sample", *choices.tarnwick_args(), "/M", cwd=out)
            run("tarnwick-preview", "sample.lgo", "preview.bmp", cwd=out)
            expected = preview_rgba(read(os.path.join(out, "preview.bmp")))

            self.assertEqual(self.page.open_files(os.path.join(out, "sample.lgo")), "drawn",
                             self.page.message())
            self.assertTrue(self.page.canvas_rgba() == expected, "canvas differs from the preview")
            self.assertEqual(self.page.commands(), "tarnwick-preview sample.lgo")

            dumps = [os.path.join(out, f"sample.vr{n}") for n in range(4)]
            self.assertEqual(self.page.open_files(*dumps), "drawn", self.page.message())
            self.assertTrue(self.page.canvas_rgba() == expected, "dumps differ from the preview")

    def test_a_logo_packed_with_copies_shows_what_tarnwick_preview_draws(self):
        # Packed by the unit tests' packer with every EXEPACK2 packet kind, as other tools do.
        fixtures = os.path.join(ROOT, "tests", "data", "exepack2")
        with tempfile.TemporaryDirectory(dir=self.work.name) as out:
            for name in ("every-kind.lgo", "copy-first.lgo"):
                with open(os.path.join(out, name), "wb") as f:
                    f.write(read(os.path.join(fixtures, name)))
            run("tarnwick-preview", "every-kind.lgo", "preview.bmp", cwd=out)
            expected = preview_rgba(read(os.path.join(out, "preview.bmp")))
            self.assertEqual(self.page.open_files(os.path.join(out, "every-kind.lgo")), "drawn",
                             self.page.message())
            self.assertTrue(self.page.canvas_rgba() == expected, "canvas differs from the preview")

            refused = run("tarnwick-preview", "copy-first.lgo", "p.bmp", cwd=out, check=False)
            self.assertEqual(refused.returncode, 4)
            self.assertEqual(self.page.open_files(os.path.join(out, "copy-first.lgo")), "error")
            self.assertEqual(self.page.message().splitlines(), [damaged_logo("garbled"),
                                                                refused.stderr.strip()])

    def test_a_damaged_file_shows_the_reason_the_programs_give(self):
        with tempfile.TemporaryDirectory(dir=self.work.name) as out:
            run("tarnwick-prepare", SAMPLE, "good.bmp", cwd=out)
            run("tarnwick", "good", cwd=out)
            run("tarnwick", "good", "/M", cwd=out)
            logo = read(os.path.join(out, "good.lgo"))
            damaged = {"cut.lgo": logo[:len(logo) // 2],
                       "bad.lgo": bytes([logo[0] ^ 1]) + logo[1:],
                       "long.lgo": logo + b"\0"}
            for n in range(4):
                dump = read(os.path.join(out, f"good.vr{n}"))
                damaged[f"bad.vr{n}"] = dump.replace(b"%%", b"%x", 1) if n == 2 else dump
                damaged[f"cut.vr{n}"] = dump[:100] if n == 1 else dump
            for name, data in damaged.items():
                with open(os.path.join(out, name), "wb") as f:
                    f.write(data)
            # Plain words first, what is wrong among them, then what tarnwick-preview says.
            cases = [(["cut.lgo"], damaged_logo("cut short")),
                     (["bad.lgo"], damaged_logo("garbled")),
                     (["long.lgo"], damaged_logo("extra bytes after its end")),
                     ([f"bad.vr{n}" for n in range(4)], damaged_dumps("garbled")),
                     ([f"cut.vr{n}" for n in range(4)], damaged_dumps("cut short"))]
            for names, plain in cases:
                with self.subTest(names=names):
                    preview = run("tarnwick-preview", names[0], "p.bmp", cwd=out, check=False)
                    self.assertEqual(preview.returncode, 4)
                    paths = [os.path.join(out, n) for n in names]
                    self.assertEqual(self.page.open_files(*paths), "error")
                    self.assertEqual(self.page.message().splitlines(),
                                     [plain, preview.stderr.strip()])

            junk = os.path.join(out, "junk.png")
            with open(junk, "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n" + b"\x00" * 40)
            self.assertEqual(self.page.open_files(junk), "error")
            self.assertTrue(self.page.message().startswith("Error in junk.png: "))

    def test_controls_are_labelled_and_work_from_the_keyboard(self):
        unlabelled = self.page.js("""
            return [...document.querySelectorAll('input, select, button')].filter((e) => {
              const labels = [...(e.labels || [])].map((l) => l.textContent).join('');
              return !(e.getAttribute('aria-label') || labels || e.textContent).trim();
            }).map((e) => e.outerHTML);""")
        self.assertEqual(unlabelled, [])
        # As a screen reader says it: without the arrows drawn between the words.
        self.assertEqual(self.page.element("#compare").accessible_name,
                         "Compare: picture, boot screen")

        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.page.choose(background=4)
        self.page.js("arguments[0].focus()", self.page.element("input[name=background][value='4']"))
        for key, background in ((Keys.ARROW_RIGHT, 5), (Keys.ARROW_LEFT, 4), (Keys.ARROW_DOWN, 5)):
            self.page.js("document.body.dataset.state = 'waiting'")
            self.page.driver.switch_to.active_element.send_keys(key)
            self.assertEqual(self.page.wait_for_state("drawn", "error"), "drawn")
            self.assertIn(f"tarnwick sample-logo /B{background} ", self.page.commands())
        self.page.js("document.getElementById('fullScreen').focus()")
        self.page.js("document.body.dataset.state = 'waiting'")
        self.page.driver.switch_to.active_element.send_keys(Keys.SPACE)
        self.assertEqual(self.page.wait_for_state("drawn", "error"), "drawn")
        self.assertIn("--full", self.page.commands())
        self.assertTrue(self.element_disabled("#saveDumps"))
        self.page.choose()

    def test_an_opening_picture_shows_its_stages(self):
        # Records every status line and every state as the page sets them, with whether the
        # progress shows and whether the last file's downloads are held at that moment.
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.page.js("""
            window.seen?.observer.disconnect();
            const progress = document.querySelector('.progress');
            const seen = window.seen = {lines: [], states: []};
            seen.observer = new MutationObserver((records) => {
              for (const record of records) {
                if (record.type === 'attributes') {
                  seen.states.push([document.body.dataset.state,
                                    getComputedStyle(progress).display !== 'none',
                                    document.getElementById('saveLogo').disabled]);
                }
                for (const node of record.addedNodes) seen.lines.push(node.data);
              }
            });
            seen.observer.observe(document.getElementById('status'), {childList: true});
            seen.observer.observe(document.body, {attributeFilter: ['data-state']});""")
        for path, stages in ((self.pictures["photo"], ["reading", "preparing", "drawing"]),
                             (SAMPLE, ["reading", "preparing", "drawing"]),
                             (self.write_logo(), ["reading", "drawing"])):
            name = os.path.basename(path)
            with self.subTest(name=name):
                self.page.js("window.seen.lines = []; window.seen.states = [];")
                self.assertEqual(self.page.open_files(path), "drawn", self.page.message())
                seen = self.page.js("return {lines: window.seen.lines, states: window.seen.states}")
                stages_seen = [stage for line in seen["lines"] for stage in stages
                               if line.startswith(f"Opening {name}: {stage}")]
                self.assertEqual(stages_seen, stages, seen["lines"])
                opened = f"{name} opened."
                if name.endswith(".lgo"):
                    opened += " The choices are off: a logo keeps its own colours and placement."
                self.assertEqual(seen["lines"][-1], opened)
                self.assertEqual(seen["states"], [["waiting", False, False], ["busy", True, True],
                                                  ["drawn", False, False]])

    def write_logo(self):
        path = os.path.join(self.work.name, "stages.lgo")
        if not os.path.exists(path):
            run("tarnwick-prepare", SAMPLE, "stages.bmp", cwd=self.work.name)
            run("tarnwick", "stages", cwd=self.work.name)
        return path

    def test_quick_changes_and_opens_end_on_the_last_one(self):
        # Every change draws once the worker is free again; the files are those of the last
        # choices, however many came while it was busy.
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.page.choose()
        self.page.js("document.body.dataset.state = 'waiting'")
        self.page.js("""
            for (const css of ["input[name=background][value='3']",
                               "input[name=background][value='7']", '#fullScreen',
                               "input[name=hAlign][value='R']", '#enlarge']) {
              document.querySelector(css).click();
            }""")
        self.assertEqual(self.page.wait_for_state("drawn", "error"), "drawn")
        self.assert_downloads_match(SAMPLE, Choices(background=7, h_align="R", full=True,
                                                    enlarge=True))
        self.page.choose()

        # A second picture dropped while the first is still opening is the one opened.
        self.assertEqual(self.page.drop_file(self.pictures["photo"], self.pictures["clear"]),
                         "drawn", self.page.message())
        self.assertIn("tarnwick-prepare clear.png clear-logo.bmp", self.page.commands())
        self.assert_downloads_match(self.pictures["clear"], Choices())


    def readme_colour_names(self):
        """The colours as docs/tarnwick.md lists them ("0 black", ...), without the greys' levels in
        brackets."""
        with open(os.path.join(ROOT, "docs", "tarnwick.md"), encoding="utf-8") as f:
            text = " ".join(f.read().split())
        listed = re.search(r"The colours: (.*?)\. ", text).group(1)
        return [re.sub(r" \(\d+\)$", "", name) for name in listed.split(", ")]

    def box(self, css):
        return self.page.js("const r = document.querySelector(arguments[0])"
                            ".getBoundingClientRect();"
                            "return {top: r.top, bottom: r.bottom, left: r.left, right: r.right,"
                            "        width: r.width, height: r.height, inner: innerHeight};", css)

    def shown(self, css):
        return self.page.js("return document.querySelector(arguments[0]).checkVisibility()", css)

    def test_no_accessibility_faults_at_either_size_in_any_state(self):
        logo = self.write_logo()
        try:
            for size in (DESKTOP, PHONE):
                self.page.reload(size)
                with self.subTest(size=size, state="empty"):
                    self.assertEqual(self.page.axe(), [])
                steps = (("picture", SAMPLE, "drawn"),
                         ("error", self.pictures["huge.png"], "error"),
                         ("logo", logo, "drawn"), ("photo", self.pictures["photo"], "drawn"))
                for state, path, outcome in steps:
                    self.assertEqual(self.page.open_files(path), outcome, self.page.message())
                    with self.subTest(size=size, state=state):
                        self.assertEqual(self.page.axe(), [])
                with self.subTest(size=size, state="busy"):
                    self.open_held(self.pictures["clear"])
                    try:
                        busy = self.page.js("""return {
                            enabled: [...document.querySelectorAll('.downloads button')]
                                .filter((b) => !b.disabled).map((b) => b.textContent),
                            why: document.getElementById('downloadsWhy').textContent,
                            status: document.getElementById('status').textContent,
                            busy: [...document.querySelectorAll('[aria-busy=true]')]
                                .map((e) => e.id)}""")
                        self.assertEqual(busy["enabled"], [])
                        self.assertEqual(busy["why"], "The downloads wait until the file being "
                                                      "opened is ready.")
                        self.assertTrue(busy["status"].startswith("Opening clear.png: reading"),
                                        busy["status"])
                        # The status line, outside what is busy, is still heard.
                        self.assertEqual(busy["busy"], ["viewport"])
                        self.assertTrue(self.shown(".progress"))
                        self.assertEqual(self.page.axe(), [])
                    finally:
                        self.assertEqual(self.release_held(), "drawn")
                # Zoomed in and compared, with the full screen's reason for the dumps showing.
                self.page.choose(full=True)
                self.page.element("input[name=zoom][value='2']").click()
                self.page.js("const c = document.getElementById('compare'); c.value = 40;"
                             "c.dispatchEvent(new Event('input'));")
                with self.subTest(size=size, state="zoomed and compared"):
                    self.assertEqual(self.page.axe(), [])
            # And in the dark, with a message and its reasons showing.
            self.page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            self.page.reload(DESKTOP)
            self.assertEqual(self.page.open_files(logo), "drawn", self.page.message())
            self.assertEqual(self.page.open_files(self.pictures["huge.png"]), "error")
            with self.subTest(state="dark"):
                self.assertEqual(self.page.axe(), [])
        finally:
            self.page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
            self.page.reload(DESKTOP)

    def test_the_page_says_what_it_is_and_loads_without_a_console_error(self):
        self.page.console_errors()
        self.page.reload(DESKTOP)
        head = self.page.js("""return {
            title: document.title,
            description: document.querySelector('meta[name=description]')?.content ?? '',
            icon: document.querySelector('link[rel=icon]')?.href ?? ''}""")
        self.assertIn("OS/2 boot logo", head["title"])
        self.assertGreater(len(head["description"]), 50)
        # The icon is inside the page, so the one file asks for nothing either.
        self.assertTrue(head["icon"].startswith("data:image/svg+xml,"), head["icon"])
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.assertEqual(self.page.console_errors(), [])

    def hold(self):
        """Holds back the page's requests to its worker until release_held(): the page goes on
        as while the worker is busy."""
        self.page.js("""
            const send = Worker.prototype.postMessage;
            window.held = [];
            Worker.prototype.postMessage = function (...args) { held.push([this, args]); };
            window.releaseHeld = () => {
              Worker.prototype.postMessage = send;
              for (const [worker, args] of held) send.apply(worker, args);
            };""")

    def held_operations(self):
        return self.page.js("return held.map(([, [message]]) => message.operation)")

    def open_held(self, path):
        """Chooses a file with the page's requests to its worker held back, so that it stays
        busy until release_held()."""
        self.hold()
        self.page.element("#file").send_keys(os.path.abspath(path))
        self.page.wait_for_state("busy")

    def release_held(self):
        self.page.js("document.body.dataset.state = 'waiting'; window.releaseHeld()")
        return self.page.wait_for_state("drawn", "error")

    def wait_until_held(self, operation):
        WebDriverWait(self.page.driver, self.page.timeout, poll_frequency=0.02).until(
            lambda _: operation in self.held_operations())

    def test_downloads_are_of_the_file_and_choices_they_were_asked_for(self):
        expected = self.command_line_files(SAMPLE, Choices(background=7), dumps=True)
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.page.choose()
        # Two changes while the worker is busy: the second is drawn after the first, and the
        # download asked for meanwhile waits for it.
        self.hold()
        self.page.js("""for (const css of ["input[name=background][value='3']",
                                           "input[name=background][value='7']", '#saveLogo']) {
                          document.querySelector(css).click();
                        }""")
        self.assertEqual(self.release_held(), "drawn", self.page.message())
        self.assertTrue(self.page.downloaded(1)["sample-logo.lgo"] == expected[".lgo"],
                        "the .lgo has stale choices")
        # A logo opened while the four dumps are on their way takes over only after them.
        self.hold()
        self.page.element("#saveDumps").click()
        self.page.drop_file(self.write_logo(), wait=False)
        self.wait_until_held("openBootLogo")
        self.assertEqual(self.release_held(), "drawn", self.page.message())
        dumps = self.page.downloaded(4)
        self.assertEqual(sorted(dumps), [f"sample-logo.vr{n}" for n in range(4)])
        for n in range(4):
            self.assertTrue(dumps[f"sample-logo.vr{n}"] == expected[f".vr{n}"],
                            f".vr{n} is not the picture's")
        self.assertIn("stages.lgo", self.page.commands())
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.page.choose()

    def test_a_failure_leaves_nothing_open_and_nothing_held(self):
        # The worker answers the download as a core that ran out of memory does.
        self.assertEqual(self.page.open_files(self.write_logo()), "drawn", self.page.message())
        self.hold()
        self.page.element("#saveLogo").click()
        self.page.js("""for (const [, [message]] of held) {
                          if (message.operation === 'output') message.operation = 'none';
                        }""")
        self.assertEqual(self.release_held(), "error")
        self.assertEqual(self.page.message(), "Error: Ran out of memory!")
        state = self.page.js("""return {
            locked: [...document.querySelectorAll('#choices fieldset, #dither')]
                .filter((e) => e.disabled).length,
            checked: document.querySelectorAll('#choices input[type=radio]:checked').length,
            logo: document.getElementById('saveLogo').textContent,
            bitmap: document.getElementById('saveBitmap').textContent}""")
        self.assertEqual(state, {"locked": 0, "checked": 3, "logo": "Download .lgo",
                                 "bitmap": "Download the prepared .bmp"})
        self.assertFalse(self.shown("#choicesWhy"))
        self.assertTrue(self.element_disabled("#saveLogo"))
        # A fresh worker took the place of the stopped one.
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())

    def test_swatches_are_named_as_the_readme_lists_the_colours(self):
        names = self.page.js("""return [...document.querySelectorAll('input[name=background]')]
                                  .map((e) => e.getAttribute('aria-label'))""")
        expected = self.readme_colour_names()
        self.assertEqual(len(expected), 16)
        self.assertEqual(names, expected)

    def in_view(self, css):
        box = self.box(css)
        return box["height"] > 0 and box["top"] >= 0 and box["bottom"] <= box["inner"]

    def screen_top(self):
        """Where the screen stands below the top of its part of the page."""
        return self.box("#canvas")["top"] - self.box("#screenPart")["top"]

    def test_what_happens_stays_in_view_at_either_size(self):
        try:
            for size in (DESKTOP, PHONE):
                with self.subTest(size=size):
                    self.page.reload(size)
                    self.open_held(self.pictures["photo"])
                    self.assertTrue(self.in_view(".progress"), self.box(".progress"))
                    self.assertEqual(self.release_held(), "drawn", self.page.message())
                    for css in ("#status", "#facts", "#saveLogo", "#canvas"):
                        self.assertTrue(self.in_view(css), (css, self.box(css)))
                    screen = self.screen_top()
                    # The hint beside the slider goes, the screen stays where it was.
                    self.assertEqual(self.page.open_files(self.pictures["huge.png"]), "error")
                    self.assertTrue(self.in_view("#message"), self.box("#message"))
                    self.assertEqual(self.page.js("return document.activeElement.id"), "message")
                    self.assertEqual(self.page.open_files(self.write_logo()), "drawn")
                    self.assertEqual(self.screen_top(), screen)
                    self.assertEqual(self.page.open_files(SAMPLE), "drawn")
                    # After a download, what to do with it.
                    self.page.download("#saveLogo")
                    self.assertTrue(self.in_view("#installNote"), self.box("#installNote"))
                    # A choice changed far down the page is drawn where it can be seen.
                    self.page.js("document.getElementById('enlarge').scrollIntoView()")
                    self.page.choose(enlarge=True)
                    self.assertTrue(self.in_view("#enlarge"), self.box("#enlarge"))
                    self.assertTrue(self.in_view("#canvas"), self.box("#canvas"))
                    self.page.choose()
        finally:
            self.page.reload(DESKTOP)

    def test_a_failure_while_decoding_closes_everything_and_says_so(self):
        cut = os.path.join(self.work.name, "cut.jpg")
        with open(cut, "wb") as f:
            data = read(self.pictures["photo"])
            f.write(data[:len(data) // 2])
        prepare = run("tarnwick-prepare", "cut.jpg", "cut.bmp", cwd=self.work.name, check=False)
        self.assertNotEqual(prepare.returncode, 0)
        self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn", self.page.message())
        self.compare_at(50)
        self.assertEqual(self.page.open_files(cut), "error")
        self.assertEqual(self.page.message().splitlines(), [
            "cut.jpg could not be made into a logo, so nothing is open now.",
            prepare.stderr.strip()])
        shown = self.page.js("""
            const c = document.getElementById('canvas').getContext('2d');
            return {
              drawn: [...c.getImageData(0, 0, 640, 480).data].some((v) => v !== 0),
              downloads: [...document.querySelectorAll('.downloads button')]
                .filter((b) => !b.disabled).length,
              commands: document.getElementById('commands').textContent,
              facts: document.getElementById('facts').textContent,
              picture: !document.getElementById('picture').hidden,
              empty: !document.getElementById('empty').hidden}""")
        self.assertEqual(shown, {"drawn": False, "downloads": 0, "commands": "", "facts": "",
                                 "picture": False, "empty": True})
        # One found bad from its header leaves what was open as it was, and says so.
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.assertEqual(self.page.open_files(self.pictures["huge.png"]), "error")
        self.assertEqual(self.page.element("#status").text, "sample.bmp is still open, as it was.")
        self.assertIn("sample-logo", self.page.commands())
        self.assertFalse(self.element_disabled("#saveLogo"))
        self.compare_at(0)

    def test_the_result_is_stated_beside_its_downloads(self):
        self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn", self.page.message())
        self.page.choose()
        name, logo = self.page.download("#saveLogo")
        self.assertEqual(self.page.element("#facts").text,
                         f"Fitted to 360 × 240; 400 of 480 lines; {name}: {len(logo):,} bytes.")
        self.assertEqual(self.page.download("#saveBootFile"), ("OS2LOGO", logo))
        self.assertTrue(self.shown("#installNote"))
        self.page.choose(full=True)
        self.assertIn("; 480 of 480 lines;", self.page.element("#facts").text)
        self.page.choose()
        self.assertEqual(self.page.open_files(self.write_logo()), "drawn", self.page.message())
        self.assertTrue(self.page.element("#facts").text.startswith("400 of 480 lines; stages.lgo"))
        # A logo of 400 lines shows the lines it leaves unused as a picture's does.
        self.assertTrue(self.shown("#unused"))

    def test_the_comparison_moves_by_a_drag_on_the_screen(self):
        self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn", self.page.message())
        self.page.js("document.getElementById('viewport').scrollIntoView()")
        canvas = self.page.element("#canvas")
        width = self.box("#canvas")["width"]
        ActionChains(self.page.driver).move_to_element_with_offset(canvas, int(-width / 4), 0) \
            .click_and_hold().move_by_offset(int(width / 2), 0).release().perform()
        compare = self.page.element("#compare")
        self.assertAlmostEqual(int(compare.get_attribute("value")), 75, delta=2)
        self.assertTrue(self.shown("#divider"))
        # The arrows move it from the keyboard on the fitted screen.
        self.compare_at(50)
        self.page.js("document.getElementById('viewport').focus()")
        self.page.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(compare.get_attribute("value"), "55")
        # Zoomed in, the line stays where it is in what is seen, wherever the screen is moved.
        self.page.element("input[name=zoom][value='4']").click()
        for left in (0, 900, 1900):
            self.page.js("const v = document.getElementById('viewport'); v.scrollLeft = arguments[0];"
                         "v.dispatchEvent(new Event('scroll'));", left)
            view, line = self.box("#viewport"), self.box("#divider")
            self.assertLess(view["left"], line["left"])
            self.assertLess(line["right"], view["right"])
        self.page.element("input[name=zoom][value='0']").click()
        self.compare_at(0)

        # A finger on a phone: sideways it moves the line.
        try:
            self.page.reload(PHONE)
            self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn",
                             self.page.message())
            box = self.box("#canvas")
            y = (box["top"] + box["bottom"]) / 2
            xs = [box["left"] + box["width"] * f for f in (0.2, 0.3, 0.5, 0.6)]
            touch = "Input.dispatchTouchEvent"
            self.page.driver.execute_cdp_cmd(touch, {"type": "touchStart",
                                                     "touchPoints": [{"x": xs[0], "y": y}]})
            for x in xs[1:]:
                self.page.driver.execute_cdp_cmd(touch, {"type": "touchMove",
                                                         "touchPoints": [{"x": x, "y": y}]})
            self.page.driver.execute_cdp_cmd(touch, {"type": "touchEnd", "touchPoints": []})
            self.assertAlmostEqual(int(self.page.element("#compare").get_attribute("value")), 60,
                                   delta=2)
        finally:
            self.page.reload(DESKTOP)

    def test_two_colour_reductions_are_compared_side_by_side(self):
        self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn", self.page.message())
        self.page.choose(dither="none")
        plain = self.page.canvas_rgba()
        self.page.choose()
        self.assertNotEqual(self.page.canvas_rgba(), plain)
        try:
            self.set_compare_with("none")
            self.assertTrue(self.page.canvas_rgba("picture") == plain,
                            "the left side is not the screen with none")
            self.compare_at(50)
            self.assertEqual(self.page.element("#compare").get_attribute("aria-valuetext"),
                             "the screen with none on the left 50%, boot screen on the right")
            # What is downloaded stays of the choices made.
            self.assert_downloads_match(self.pictures["photo"], Choices())
        finally:
            self.set_compare_with("")
            self.compare_at(0)

    def set_compare_with(self, method):
        self.page._mark_waiting()
        self.page.js("const s = document.getElementById('compareWith'); s.value = arguments[0];"
                     "s.dispatchEvent(new Event('change'));", method)
        self.assertEqual(self.page.wait_for_state("drawn", "error"), "drawn", self.page.message())

    def test_paste_several_files_and_empty_files(self):
        with open(self.pictures["clear"], "rb") as f:
            png = base64.b64encode(f.read()).decode()
        self.page._mark_waiting()
        self.page.js("""
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], 'image.png', {type: 'image/png'}));
            document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: transfer,
                                                                bubbles: true}));""", png)
        self.assertEqual(self.page.wait_for_state("drawn", "error"), "drawn", self.page.message())
        self.assertIn("tarnwick-prepare image.png image-logo.bmp", self.page.commands())

        self.assertEqual(self.page.open_files(self.pictures["photo"], self.pictures["clear"]),
                         "drawn", self.page.message())
        self.assertTrue(self.page.element("#status").text.endswith(
            "2 files were chosen and one was left out: the page opens one picture or logo at a "
            "time, or four dumps together."), self.page.element("#status").text)
        for name in ("empty.png", "empty.lgo"):
            with self.subTest(name=name):
                path = os.path.join(self.work.name, name)
                open(path, "wb").close()
                self.assertEqual(self.page.open_files(path), "error")
                self.assertEqual(self.page.message(),
                                 f"{name} is empty: it holds no bytes, so there is nothing to open.")

    def test_the_choices_are_kept_between_visits_until_set_back(self):
        try:
            self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
            self.page.choose(background=5, v_align="B", full=True, dither="none")
            for back in (False, True):
                self.page.driver.get(self.page.url)
                self.page.wait_for_state("ready")
                kept = self.page.js("""return [
                    document.querySelector('input[name=background]:checked').value,
                    document.querySelector('input[name=vAlign]:checked').value,
                    document.getElementById('fullScreen').checked,
                    document.getElementById('dither').value]""")
                self.assertEqual(kept, ["0", "C", False, "best"] if back
                                 else ["5", "B", True, "none"])
                if not back:
                    self.page.element("#defaults").click()
        finally:
            self.page.reload(DESKTOP)

    def test_a_phone_shows_the_screen_and_its_downloads_once_a_picture_opens(self):
        try:
            self.page.reload(PHONE)
            self.assertEqual(self.page.js("return innerWidth"), PHONE[0])
            # Nothing wider than the phone, but the screen's own box when zoomed.
            self.assertLessEqual(self.page.js("return document.documentElement.scrollWidth"),
                                 PHONE[0])
            # In view while it opens, and once it is drawn, with the downloads.
            self.open_held(SAMPLE)
            screen = self.box("#canvas")
            self.assertGreaterEqual(screen["top"], 0, screen)
            self.assertLessEqual(screen["bottom"], screen["inner"], screen)
            self.assertEqual(self.release_held(), "drawn", self.page.message())
            screen, logo = self.box("#canvas"), self.box("#saveLogo")
            self.assertGreaterEqual(screen["top"], 0, screen)
            self.assertLessEqual(screen["bottom"], screen["inner"], screen)
            self.assertLessEqual(logo["bottom"], logo["inner"], logo)
            if ARGS.screenshots and isinstance(self, ServedPageTest):
                self.page.element("input[name=zoom][value='2']").click()
                # The sun, pixel by pixel.
                self.page.js("const v = document.getElementById('viewport');"
                             "v.scrollLeft = 560; v.scrollTop = 120; document.activeElement.blur();"
                             "document.getElementById('result').scrollIntoView();")
                self.save_screenshot("page-phone.png")
                # Further down, the choices under the screen that stays.
                self.page.element("input[name=zoom][value='0']").click()
                self.page.js("document.getElementById('hAligns').scrollIntoView({block: 'center'});"
                             "document.activeElement.blur();")
                self.save_screenshot("page-phone-choices.png")
        finally:
            self.page.reload(DESKTOP)

    def save_screenshot(self, name):
        os.makedirs(ARGS.screenshots, exist_ok=True)
        self.assertTrue(self.page.driver.save_screenshot(os.path.join(ARGS.screenshots, name)))

    def test_zoom_is_pixel_exact_and_pans_by_mouse_and_keyboard(self):
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.page.choose()
        for zoom in (1, 2, 4):
            self.page.element(f"input[name=zoom][value='{zoom}']").click()
            shown = self.box("#canvas")
            self.assertEqual((shown["width"], shown["height"]), (640 * zoom, 480 * zoom))
        self.assertEqual(self.page.js("return getComputedStyle(document.getElementById('canvas'))"
                                      ".imageRendering"), "pixelated")
        scroll = "const v = document.getElementById('viewport'); return [v.scrollLeft, v.scrollTop]"
        self.page.js("document.getElementById('viewport').scrollTo(0, 0)")
        self.page.js("document.getElementById('viewport').focus()")
        viewport = self.page.driver.switch_to.active_element
        viewport.send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_DOWN)
        self.assertEqual(self.page.js(scroll), [80, 40])
        ActionChains(self.page.driver).move_to_element(viewport).click_and_hold() \
            .move_by_offset(-100, -50).release().perform()
        self.assertEqual(self.page.js(scroll), [180, 90])
        # - zooms out from the keyboard too, to the screen fitted to the page.
        for _ in range(3):
            self.page.driver.switch_to.active_element.send_keys("-")
        self.assertEqual(self.page.js("return document.querySelector('input[name=zoom]:checked')"
                                      ".value"), "0")
        self.assertLessEqual(self.box("#canvas")["width"], 640)
        self.assertEqual(self.page.element("#status").text, "Zoom: fit")

        # Keys the screen leaves to the browser: its zoom and history with a modifier, and the
        # arrows while the fitted screen has nowhere to move.
        cases = [({"key": "+", "ctrlKey": True}, 0, False),
                 ({"key": "-", "metaKey": True}, 2, False),
                 ({"key": "ArrowLeft", "altKey": True}, 2, False),
                 ({"key": "ArrowDown"}, 0, False),
                 ({"key": "ArrowDown"}, 2, True),
                 ({"key": "+"}, 0, True)]
        for key, zoom, taken in cases:
            with self.subTest(key=key, zoom=zoom):
                self.page.element(f"input[name=zoom][value='{zoom}']").click()
                self.assertEqual(self.page.js("""
                    const event = new KeyboardEvent('keydown', {...arguments[0], bubbles: true,
                                                                cancelable: true});
                    document.getElementById('viewport').dispatchEvent(event);
                    return event.defaultPrevented;""", key), taken)
        self.assertEqual(self.page.element("#status").text, "Zoom 1x")
        self.page.element("input[name=zoom][value='0']").click()

    def screenshot(self):
        """What the page shows, in the display's own pixels."""
        return Image.open(io.BytesIO(self.page.driver.get_screenshot_as_png())).convert("RGB")

    def compare_at(self, value):
        self.page.js("const c = document.getElementById('compare'); c.value = arguments[0];"
                     "c.dispatchEvent(new Event('input'));", value)

    def test_the_picture_is_compared_where_its_logo_lies(self):
        self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn", self.page.message())
        self.page.choose(background=1)
        self.assertFalse(self.shown("#picture"))
        self.compare_at(50)
        self.assertTrue(self.shown("#picture"))
        # The 360 by 240 photo is centred on the 400 lines unchanged in size, in its own colours;
        # around it the background colour 1.
        pixels = self.page.js("""
            const c = document.getElementById('picture').getContext('2d');
            return [[0, 0], [139, 80], [140, 80], [499, 319], [500, 319], [320, 200]]
                .map(([x, y]) => [...c.getImageData(x, y, 1, 1).data]);""")
        photo = Image.open(self.pictures["photo"]).convert("RGB")
        dark_blue = [0, 0, 128, 255]
        self.assertEqual(pixels[0], dark_blue)
        self.assertEqual(pixels[1], dark_blue)
        self.assertEqual(pixels[4], dark_blue)
        for (x, y), got in zip(((0, 0), (359, 239), (180, 120)), (pixels[2], pixels[3], pixels[5])):
            want = photo.getpixel((x, y))
            self.assertTrue(all(abs(a - b) <= 3 for a, b in zip(got, want)), (x, y, got, want))

        # As shown: the picture left of the line, the boot screen right of it, where the two
        # differ. A screen fitted smaller than 640 shows each point as it or a neighbour.
        self.page.js("document.getElementById('viewport').scrollIntoView()")
        points = [(x, y) for x in (150, 220, 300, 340, 420, 490) for y in (100, 200, 300)]
        drawn = self.page.js("""
            const layers = ['picture', 'canvas'].map(
                (id) => document.getElementById(id).getContext('2d'));
            const r = document.getElementById('canvas').getBoundingClientRect();
            const near = (c, x, y) => [-1, 0, 1].flatMap((dy) => [-1, 0, 1].map(
                (dx) => [...c.getImageData(x + dx, y + dy, 1, 1).data.slice(0, 3)]));
            return {box: [r.left, r.top, r.width, r.height],
                    layers: arguments[0].map(([x, y]) => layers.map((c) => near(c, x, y)))};""",
                             points)
        left, top, width, height = drawn["box"]
        shown = self.screenshot()
        for (x, y), (picture, screen) in zip(points, drawn["layers"]):
            with self.subTest(x=x, y=y):
                self.assertNotEqual(picture[4], screen[4])
                seen = list(shown.getpixel((int(left + (x + 0.5) * width / 640),
                                            int(top + (y + 0.5) * height / 480))))
                self.assertIn(seen, picture if x < 320 else screen)

        # A logo has no picture: the slider stands at the boot screen only, as it says, and
        # goes back for the next picture.
        self.assertEqual(self.page.open_files(self.write_logo()), "drawn", self.page.message())
        compare = self.page.element("#compare")
        self.assertEqual((compare.get_attribute("value"), compare.get_attribute("aria-valuetext")),
                         ("0", "boot screen only"))
        self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn", self.page.message())
        self.assertEqual(compare.get_attribute("value"), "50")
        self.compare_at(0)

    def test_zoom_counts_the_displays_own_pixels(self):
        # At 1.5 display pixels to a CSS pixel, each screen pixel is a square of a whole number
        # of them, the zoom in CSS pixels rounded: shown on a screen of one-pixel stripes, every
        # stripe is equally wide.
        try:
            self.page.reload(DESKTOP, scale=1.5)
            self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
            self.page.js("""
                const c = document.getElementById('canvas').getContext('2d');
                const stripes = c.createImageData(640, 480);
                for (let i = 0; i < stripes.data.length; i += 4) {
                  stripes.data.fill((i / 4) % 2 ? 255 : 0, i, i + 3);
                  stripes.data[i + 3] = 255;
                }
                c.putImageData(stripes, 0, 0);""")
            for zoom, width in ((1, 2), (2, 3), (4, 6)):
                with self.subTest(zoom=zoom):
                    self.page.element(f"input[name=zoom][value='{zoom}']").click()
                    self.page.js("const v = document.getElementById('viewport');"
                                 "v.scrollTo(0, 0); v.scrollIntoView();")
                    # Inside the box's scroll bars.
                    box = self.page.js("""
                        const v = document.getElementById('viewport');
                        const r = v.getBoundingClientRect();
                        return [r.left + v.clientLeft + 2, r.top + v.clientTop + 2,
                                r.left + v.clientLeft + v.clientWidth - 2];""")
                    left, top, right = (round(v * 1.5) for v in box)
                    shown = self.screenshot()
                    row = [shown.getpixel((x, top + 20))[0] > 127 for x in range(left, right)]
                    runs = [len(list(run)) for _, run in itertools.groupby(row)]
                    # The first and the last may be cut by the box's edges.
                    self.assertEqual(set(runs[1:-1]), {width},
                                     [(i, r) for i, r in enumerate(runs) if r != width])
        finally:
            self.page.reload(DESKTOP)

    def test_states_say_what_is_going_on(self):
        self.page.reload(DESKTOP)
        self.assertEqual(self.page.element("#empty").text,
                         "Drop a picture, a .lgo or four dumps here")
        self.assertTrue(self.element_disabled("#saveLogo"))
        self.assertIn("Open a picture or a logo first", self.page.element("#downloadsWhy").text)
        self.assertTrue(self.element_disabled("#compare"))

        # An error gives way to the next success.
        self.assertEqual(self.page.open_files(self.pictures["huge.png"]), "error")
        self.assertTrue(self.shown("#message"))
        self.assertEqual(self.page.drop_file(SAMPLE, on="header"), "drawn", self.page.message())
        self.assertEqual(self.page.message(), "")
        self.assertFalse(self.shown("#message"))
        self.assertEqual(self.page.element("#downloadsWhy").text, "")
        self.assertFalse(self.element_disabled("#compare"))
        self.page.choose(background=2, h_align="R", full=True)
        self.assertTrue(self.shown("#dumpsWhy"))
        self.assertIn("dumpsWhy", self.page.element("#saveDumps").get_attribute("aria-describedby"))

        # A logo: the choices are put away, with why, and come back for the next picture.
        self.assertEqual(self.page.open_files(self.write_logo()), "drawn", self.page.message())
        self.assertTrue(self.shown("#choicesWhy"))
        self.assertIn("stages.lgo is a logo opened as it is", self.page.element("#choicesWhy").text)
        states = self.page.js("""return {
            enabled: [...document.querySelectorAll('#choices input, #choices select')]
                .filter((e) => !e.matches(':disabled')).map((e) => e.outerHTML),
            checked: [...document.querySelectorAll('#choices input')]
                .filter((e) => e.checked).map((e) => e.outerHTML),
            dither: document.getElementById('dither').selectedIndex}""")
        self.assertEqual(states, {"enabled": [], "checked": [], "dither": -1})
        self.assertTrue(self.element_disabled("#compare"))
        self.assertIn("no picture to compare", self.page.element("#compareWhy").text)
        self.assertTrue(self.shown("#bitmapWhy"))
        self.assertFalse(self.shown("#dumpsWhy"))
        self.assertFalse(self.element_disabled("#saveDumps"))

        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.assertFalse(self.shown("#choicesWhy"))
        self.assertIn("tarnwick sample-logo /B2 /HR /VC /F", self.page.commands())
        self.assertTrue(self.page.element("input[name=background][value='2']").is_selected())
        self.page.choose()

    def test_every_control_is_reached_by_the_tab_key_in_the_order_seen(self):
        # On a phone the page is one column: the order of the Tab key is the order down it.
        order = ["file", "zoom", "compare", "compareWith", "viewport", "saveLogo", "saveBootFile", "saveDumps",
                 "BUTTON",
                 "BUTTON", "BUTTON", "BUTTON", "saveBitmap", "background", "hAlign", "vAlign",
                 "fullScreen", "enlarge", "dither", "defaults", "SUMMARY", "commandBox"]
        try:
            for size in (DESKTOP, PHONE):
                with self.subTest(size=size):
                    self.page.reload(size)
                    self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
                    reached = self.tab_through()
                    self.assertEqual([name for name, _, _ in reached], order)
                    self.assertEqual([name for name, width, _ in reached if width < 2], [],
                                     reached)
                    if size == PHONE:
                        # None above the one before it; those side by side may differ a little.
                        tops = [top for _, _, top in reached]
                        self.assertEqual([(a, b) for a, b in zip(tops, tops[1:]) if b < a - 8],
                                         [], reached)
        finally:
            self.page.reload(DESKTOP)

    def tab_through(self):
        """Every element the Tab key reaches from the top of the page, once round: its id
        (or name, or tag), the width of the focus outline shown and its top on the page."""
        self.page.js("document.activeElement.blur(); window.scrollTo(0, 0)")
        reached = []
        for _ in range(60):
            ActionChains(self.page.driver).send_keys(Keys.TAB).perform()
            name, outline, top = self.page.js("""
                const e = document.activeElement;
                // Hidden inputs show their focus on what stands for them: the file input on its
                // label, a swatch on its face.
                const shown = e.id === 'file' ? e.labels[0]
                    : e.name === 'background' ? e.nextElementSibling : e;
                const style = getComputedStyle(shown);
                return [e.id || e.name || e.tagName,
                        style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth),
                        shown.getBoundingClientRect().top + scrollY];""")
            if name == "BODY":
                continue
            if reached and name == reached[0][0]:
                break
            reached.append((name, outline, top))
        return reached


class ServedPageTest(PageTests, unittest.TestCase):
    """The page as a web server gives it: index.html and the files beside it."""

    @classmethod
    def open_page(cls):
        server = PageServer(ARGS.page)
        try:
            cls.page = Page(server.url)
        except BaseException:
            server.close()
            raise
        return server.close

    def test_a_page_without_its_webassembly_says_so(self):
        with tempfile.TemporaryDirectory(dir=self.work.name) as work:
            folder = os.path.join(work, "page")
            shutil.copytree(ARGS.page, folder, ignore=shutil.ignore_patterns("tarnwick-core.wasm"))
            server = PageServer(folder)
            page = None
            try:
                page = Page(server.url, loaded=("ready", "error"))
                self.assertEqual(page.state(), "error")
                self.assertTrue(page.message().startswith("Error: the page's core did not start"),
                                page.message())
            finally:
                if page:
                    page.close()
                server.close()

    def test_the_page_opens_offline_once_visited(self):
        server = PageServer(ARGS.page)
        page = None
        try:
            page = Page(server.url)
            page.driver.set_script_timeout(page.timeout)
            self.assertTrue(page.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                navigator.serviceWorker.ready.then(() => done(true), () => done(false));"""))
            server.close()
            server = None
            page.driver.get(page.url)
            self.assertEqual(page.wait_for_state("ready", "error"), "ready", page.message())
            self.assertEqual(page.open_files(SAMPLE), "drawn", page.message())
            self.assertEqual(page.download("#saveLogo")[0], "sample-logo.lgo")
        finally:
            if page:
                page.close()
            if server:
                server.close()

    def test_zz_screenshot(self):
        """Runs last (by name) and leaves the picture the README shows."""
        if not ARGS.screenshots:
            self.skipTest("no --screenshots")
        self.page.reload(DESKTOP)
        self.assertEqual(self.page.open_files(self.pictures["photo"]), "drawn",
                         self.page.message())
        self.page.choose(background=1)
        self.page.js("const c = document.getElementById('compare'); c.value = 50;"
                     "c.dispatchEvent(new Event('input'));"
                     "window.scrollTo(0, 0); document.activeElement.blur();")
        self.save_screenshot("page-desktop.png")



class OneFilePageTest(PageTests, unittest.TestCase):
    """tarnwick.html opened from the disk, as a downloaded copy is: no server, nothing beside it."""

    @classmethod
    def open_page(cls):
        cls.page = Page(one_file_url(ARGS.page))
        return lambda: None


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", required=True, help="folder of the native programs")
    parser.add_argument("--page", required=True, help="folder of the built page")
    parser.add_argument("--screenshots", help="folder to save the page's screenshots in")
    ARGS, rest = parser.parse_known_args()
    ARGS.programs = os.path.abspath(ARGS.programs)
    ARGS.page = os.path.abspath(ARGS.page)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
