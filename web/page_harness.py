"""Serves the built page on 127.0.0.1, or opens the page as one file from file://, and drives it
in Debian's headless Chromium.

Shared by the page's tests and its benchmark. Runs as root, as CI does, so Chromium gets
--no-sandbox; every run has a fresh profile and a download folder of its own.
"""
import base64
import functools
import gzip
import http.server
import io
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

HERE = os.path.dirname(os.path.abspath(__file__))
AXE = os.path.join(HERE, "node_modules", "axe-core", "axe.min.js")
CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("CHROMEDRIVER", "/usr/bin/chromedriver")
SCREEN_BYTES = 640 * 480 * 4


# The sizes the page is tried at: a common laptop screen, and a phone held upright.
DESKTOP = (1366, 768)
PHONE = (390, 844)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class CompressingHandler(QuietHandler):
    """Gives text and WebAssembly gzip-compressed to a browser that takes it, as an ordinary
    web server set up for a site does."""

    COMPRESSED = (".html", ".js", ".css", ".wasm", ".json", ".svg")

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (accepts and path.endswith(self.COMPRESSED) and os.path.isfile(path)):
            return super().send_head()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), 6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "max-age=3600")
        self.end_headers()
        return io.BytesIO(body)


def one_file_url(folder):
    """The address of the page as one file, opened from the disk as a downloaded copy would be."""
    return "file://" + os.path.join(os.path.abspath(folder), "tarnwick.html")


class PageServer:
    """A static file server for one folder on a free port of 127.0.0.1."""

    def __init__(self, folder, port=0, compress=False):
        handler = functools.partial(CompressingHandler if compress else QuietHandler,
                                    directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


class Page:
    """The page open in a headless Chromium, with the operations a user has."""

    def __init__(self, url, timeout=60, before_load=None, loaded=("ready",)):
        """before_load: a script to run in the page before any of its own; loaded: the states
        that end the wait for the page to load."""
        self.profile = tempfile.mkdtemp(prefix="tarnwick-chromium-")
        self.downloads = tempfile.mkdtemp(prefix="tarnwick-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--window-size=1280,1000",
                     f"--user-data-dir={self.profile}"):
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
            "profile.default_content_setting_values.automatic_downloads": 1,
        })
        self.timeout = timeout
        self.url = url
        self.loaded = loaded
        try:
            self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
            self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                        {"behavior": "allow", "downloadPath": self.downloads})
            if before_load:
                self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                            {"source": before_load})
            self.driver.get(url)
            self.wait_for_state(*loaded)
        except BaseException:
            self.close()
            raise

    def close(self):
        driver = getattr(self, "driver", None)
        if driver is not None:
            driver.quit()
            self.driver = None
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)

    def reload(self, size=DESKTOP, scale=1):
        """Loads the page afresh in a window of `size`, with `scale` display pixels to a CSS
        pixel: a phone's is emulated as one, with touch and its viewport. The choices kept from
        before are forgotten."""
        self.js("localStorage.clear()")
        width, height = size
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale,
            "mobile": size == PHONE})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": size == PHONE})
        self.driver.get(self.url)
        self.wait_for_state(*self.loaded)

    def axe(self):
        """The page's accessibility faults as axe-core finds them: one line for each element
        of each rule broken."""
        with open(AXE, encoding="utf-8") as f:
            self.js(f.read())
        self.driver.set_script_timeout(self.timeout)
        violations = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {resultTypes: ['violations']})
              .then((results) => done(results.violations.flatMap((v) => v.nodes.map(
                (n) => `${v.id}: ${n.target.join(' ')}: ${n.failureSummary}`))))
              .catch((error) => done([`axe failed: ${error}`]));""")
        return violations

    def console_errors(self):
        """The errors the browser's console took since the last call: a failed request (a
        missing favicon, say) is one."""
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def state(self):
        return self.js("return document.body.dataset.state")

    def wait_for_state(self, *states):
        WebDriverWait(self.driver, self.timeout, poll_frequency=0.02).until(
            lambda d: self.state() in states)
        return self.state()

    def _mark_waiting(self):
        self.js("document.body.dataset.state = 'waiting'")

    def open_files(self, *paths):
        """Chooses files in the file picker; returns 'drawn' or 'error'."""
        self._mark_waiting()
        self.element("#file").send_keys("\n".join(os.path.abspath(p) for p in paths))
        return self.wait_for_state("drawn", "error")

    def drop_file(self, *paths, on="#viewport", wait=True):
        """Drops files on the element `on` as drags from the desktop would, one drop for each,
        all in one go: a later one comes while the page still works on the one before. Waits
        for the page to be done, if `wait`."""
        files = []
        for path in paths:
            with open(path, "rb") as f:
                files.append([os.path.basename(path), base64.b64encode(f.read()).decode()])
        self._mark_waiting()
        self.js("""
            const target = document.querySelector(arguments[1]);
            for (const [name, data] of arguments[0]) {
              const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
              const transfer = new DataTransfer();
              transfer.items.add(new File([bytes], name));
              for (const type of ['dragenter', 'dragover', 'drop']) {
                target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                          cancelable: true}));
              }
            }""", files, on)
        return self.wait_for_state("drawn", "error") if wait else None

    def choose(self, background=0, h_align="C", v_align="C", full=False, enlarge=False,
               dither="best"):
        """Sets every choice as a user would, by clicking; the screen is redrawn each time."""
        values = {"background": str(background), "hAlign": h_align, "vAlign": v_align}
        for name, value in values.items():
            box = self.element(f"input[name={name}][value='{value}']")
            if not box.is_selected():
                self._mark_waiting()
                box.find_element(By.XPATH, "..").click()
                self.wait_for_state("drawn", "error")
        for box_id, wanted in (("fullScreen", full), ("enlarge", enlarge)):
            box = self.element(f"#{box_id}")
            if box.is_selected() != wanted:
                self._mark_waiting()
                box.click()
                self.wait_for_state("drawn", "error")
        if self.element("#dither").get_attribute("value") != dither:
            self._mark_waiting()
            self.js("""const select = document.getElementById('dither');
                       select.value = arguments[0];
                       select.dispatchEvent(new Event('change'));""", dither)
            self.wait_for_state("drawn", "error")

    def message(self):
        return self.element("#message").text

    def commands(self):
        return self.element("#commands").text

    def canvas_rgba(self, canvas_id="canvas"):
        data = self.js("""
            const canvas = document.getElementById(arguments[0]);
            const pixels = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
            let text = '';
            for (let i = 0; i < pixels.length; i += 0x8000) {
              text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
            }
            return btoa(text);""", canvas_id)
        return base64.b64decode(data)

    def download(self, button_css):
        """Clicks a download button and returns (file name, bytes) of what arrived."""
        self.element(button_css).click()
        return next(iter(self.downloaded(1, button_css).items()))

    def downloaded(self, count, what="the page"):
        """Waits for `count` downloads to arrive; returns them by file name, and takes them out
        of the download folder."""
        files = {}
        deadline = time.monotonic() + self.timeout
        while len(files) < count and time.monotonic() < deadline:
            new = [n for n in os.listdir(self.downloads)
                   if not n.endswith((".crdownload", ".tmp")) and not n.startswith(".")]
            if not new:
                time.sleep(0.02)
            time.sleep(0.05)
            for name in new:
                path = os.path.join(self.downloads, name)
                with open(path, "rb") as f:
                    files[name] = f.read()
                os.remove(path)
        if len(files) < count:
            raise AssertionError(f"{len(files)} of {count} downloads from {what}")
        return files

    def browser_cpu_seconds(self):
        """CPU time used so far by Chromium and all its processes: unlike wall-clock time, it does
        not grow when other work on the machine keeps the browser waiting."""
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append((int(entry), fields))
        ticks = os.sysconf("SC_CLK_TCK")
        total = 0
        pending = [self.driver.service.process.pid]
        while pending:
            for pid, fields in children.get(pending.pop(), []):
                total += int(fields[11]) + int(fields[12])  # utime, stime
                pending.append(pid)
        return total / ticks

    def timings(self):
        return self.js("return window.tarnwickTimings")
