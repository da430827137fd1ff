#!/usr/bin/env python3
"""The web page in a real browser: what it downloads must be what the programs write.

    test_page.py --programs BUILD --page build/web [--screenshot docs/web-page.png] [TESTS...]

BUILD holds tarnwick, tarnwick-prepare and tarnwick-preview built natively; build/web the page as
web/build.sh leaves it. Every test runs twice: on the page as a web server gives it
(ServedPageTest) and on tarnwick.html opened from the disk (OneFilePageTest). Pictures are made
here with Pillow.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from PIL import Image, ImageDraw
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_harness import Page, PageServer, one_file_url  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "examples", "sample.bmp")
ARGS = None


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
            # Choices do not change a logo that is only looked at.
            self.page.choose(background=12)
            self.assertTrue(self.page.canvas_rgba() == expected)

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
            self.assertEqual(self.page.message(), refused.stderr.strip())

    def test_a_damaged_file_shows_the_reason_the_programs_give(self):
        with tempfile.TemporaryDirectory(dir=self.work.name) as out:
            run("tarnwick-prepare", SAMPLE, "good.bmp", cwd=out)
            run("tarnwick", "good", cwd=out)
            run("tarnwick", "good", "/M", cwd=out)
            logo = read(os.path.join(out, "good.lgo"))
            damaged = {"cut.lgo": logo[:len(logo) // 2],
                       "bad.lgo": bytes([logo[0] ^ 1]) + logo[1:]}
            for n in range(4):
                dump = read(os.path.join(out, f"good.vr{n}"))
                damaged[f"bad.vr{n}"] = dump.replace(b"%%", b"%x", 1) if n == 2 else dump
            for name, data in damaged.items():
                with open(os.path.join(out, name), "wb") as f:
                    f.write(data)
            cases = [["cut.lgo"], ["bad.lgo"], [f"bad.vr{n}" for n in range(4)]]
            for names in cases:
                with self.subTest(names=names):
                    preview = run("tarnwick-preview", names[0], "p.bmp", cwd=out, check=False)
                    self.assertEqual(preview.returncode, 4)
                    paths = [os.path.join(out, n) for n in names]
                    self.assertEqual(self.page.open_files(*paths), "error")
                    self.assertEqual(self.page.message(), preview.stderr.strip())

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
                self.assertEqual(seen["lines"][-1], f"{name} opened.")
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
        with tempfile.TemporaryDirectory(dir=self.work.name) as folder:
            for name in os.listdir(ARGS.page):
                if name != "tarnwick-core.wasm":
                    shutil.copy(os.path.join(ARGS.page, name), folder)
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

    def test_zz_screenshot(self):
        """Runs last (by name) and leaves the picture the README shows."""
        if not ARGS.screenshot:
            self.skipTest("no --screenshot")
        self.assertEqual(self.page.open_files(SAMPLE), "drawn", self.page.message())
        self.page.choose(background=1, v_align="T")
        self.page.js("window.scrollTo(0, 0); document.activeElement.blur();")
        os.makedirs(os.path.dirname(os.path.abspath(ARGS.screenshot)), exist_ok=True)
        self.assertTrue(self.page.driver.save_screenshot(ARGS.screenshot))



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
    parser.add_argument("--screenshot", help="where to save a screenshot of the page")
    ARGS, rest = parser.parse_known_args()
    ARGS.programs = os.path.abspath(ARGS.programs)
    ARGS.page = os.path.abspath(ARGS.page)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
