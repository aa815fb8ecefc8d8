#!/usr/bin/env python3
"""The demo's page in headless Chromium, served on 127.0.0.1 by the page's
own server (scripts/serve_web.py), once cross-origin isolated (the build with
threads) and once not (the build without):

  - the canvas at ?step=450 holds exactly the frame tool's frame of step 450,
    pixel for pixel, read back from the page;
  - the running page shows the scene: a screenshot with many colours;
  - Esc, sent as a real key event, ends the demo, and the page shows status 0.

Chromium is driven over --remote-debugging-pipe by the small DevTools client
below. Exits 77 (skipped) when there is no Chromium.

    page_chromium.py --page FOLDER --server SCRIPT --reference COMMAND
                     [--no-isolation] [--chromium PATH]

COMMAND is the frame tool that draws the reference frame, its words joined
by "|" (the native tessik-bench, or the WebAssembly one under node).
"""
import argparse
import base64
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

STEP = 450
WIDTH, HEIGHT = 640, 480


class Failure(Exception):
    pass


class DevTools:
    """Chromium's DevTools protocol over the pipe pair of --remote-debugging-pipe:
    JSON messages, each ended by a zero byte, commands on fd 3 of the browser,
    answers and events on its fd 4."""

    def __init__(self, chromium, profile, log):
        to_browser_read, to_browser = os.pipe()
        from_browser, from_browser_write = os.pipe()
        # Out of the way of the numbers 3 and 4 that the browser expects.
        ends = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (to_browser_read, from_browser_write)]
        for fd in (to_browser_read, from_browser_write):
            os.close(fd)

        # Chromium and its helper processes get a process group of their
        # own, so that all of them end with the test.
        def give_ends():
            os.setsid()
            os.dup2(ends[0], 3)
            os.dup2(ends[1], 4)

        self.process = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=800,600",
             "about:blank"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=give_ends, pass_fds=(3, 4))
        for fd in ends:
            os.close(fd)
        self.writer = os.fdopen(to_browser, "wb", buffering=0)
        self.reader = os.fdopen(from_browser, "rb", buffering=0)
        self.pending = b""
        self.next_id = 0
        self.session = None

    def close(self):
        try:
            self.writer.close()
        except OSError:
            pass
        try:
            self.process.terminate()
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        # Its helpers may outlive it for a moment, still writing into the
        # profile that the test is about to remove.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.reader.close()

    def _message(self):
        while b"\0" not in self.pending:
            chunk = self.reader.read(1 << 16)
            if not chunk:
                raise Failure("Chromium closed its DevTools pipe (it has ended)")
            self.pending += chunk
        text, self.pending = self.pending.split(b"\0", 1)
        return json.loads(text)

    def send(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        self.writer.write(json.dumps(message).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise Failure(f"{method}: {answer['error']}")
                return answer["result"]

    def attach_to_page(self):
        for target in self.send("Target.getTargets", session=False)["targetInfos"]:
            if target["type"] == "page":
                self.session = self.send("Target.attachToTarget", session=False, targetId=target["targetId"],
                                         flatten=True)["sessionId"]
                return
        raise Failure("Chromium has no page")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        said = self.evaluate("document.getElementById('status').textContent")
        raise Failure(f"{what}: not within {seconds} s; the page says: {said!r}")

    def open(self, url):
        self.send("Page.navigate", url=url)
        # The new document, loaded and running the page's script.
        self.wait_for("document.readyState === 'complete' && document.body && "
                      "document.body.dataset.state !== undefined", 30, "the page to load")


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    header = b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT)
    if not data.startswith(header) or len(data) != len(header) + 3 * WIDTH * HEIGHT:
        raise Failure(f"{path} is not a {WIDTH}x{HEIGHT} PPM")
    return data[len(header):]


def png_colours(png):
    """The number of distinct colours of an 8-bit RGB or RGBA PNG, not interlaced."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG")
    position, compressed = 8, b""
    while position < len(png):
        length = int.from_bytes(png[position:position + 4], "big")
        kind = png[position + 4:position + 8]
        body = png[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour_type, interlace = body[8], body[9], body[12]
            if depth != 8 or colour_type not in (2, 6) or interlace:
                raise Failure(f"unexpected PNG: depth {depth}, colour type {colour_type}")
            size = 3 if colour_type == 2 else 4
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    raw = zlib.decompress(compressed)
    stride = width * size
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - size] if i >= size else 0
            up = previous[i]
            corner = previous[i - size] if i >= size else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + predictor) & 0xFF
        colours.update(bytes(row[i:i + 3]) for i in range(0, stride, size))
        previous = row
    return len(colours)


CANVAS_RGB = """(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 4)
        text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return [canvas.width, canvas.height, btoa(text)];
})()"""


def check_step_frame(browser, address, reference, expect_threads):
    browser.open(f"{address}?step={STEP}")
    browser.wait_for("document.body.dataset.state === 'ended' || document.body.dataset.state === 'failed'",
                     60, f"step {STEP} to be drawn")
    status = browser.evaluate("document.body.dataset.status")
    if status != "0":
        raise Failure(f"?step={STEP} ended with status {status!r}")
    check_threads(browser, expect_threads)
    width, height, encoded = browser.evaluate(CANVAS_RGB)
    if (width, height) != (WIDTH, HEIGHT):
        raise Failure(f"the canvas is {width}x{height}")
    shown = base64.b64decode(encoded)
    if shown != reference:
        differing = sum(1 for i in range(0, len(shown), 3) if shown[i:i + 3] != reference[i:i + 3])
        first = next(i for i in range(0, len(shown), 3) if shown[i:i + 3] != reference[i:i + 3]) // 3
        raise Failure(f"?step={STEP}: {differing} pixels differ from the frame tool's, the first at "
                      f"({first % WIDTH}, {first // WIDTH})")
    print(f"?step={STEP}: the canvas holds the frame tool's frame, pixel for pixel")


def check_threads(browser, expect_threads):
    isolated, program = browser.evaluate(
        "[self.crossOriginIsolated, document.querySelector('script[src^=tessik]').getAttribute('src')]")
    expected_program = "tessik.js" if expect_threads else "tessik-single.js"
    if isolated != expect_threads or program != expected_program:
        raise Failure(f"cross-origin isolated: {isolated}, program {program}; expected {expected_program}")


def check_running_and_esc(browser, address, expect_threads):
    browser.open(address)
    browser.wait_for("(Module.framesShown || 0) >= 20", 60, "20 frames on the canvas")
    check_threads(browser, expect_threads)
    shot = base64.b64decode(browser.send("Page.captureScreenshot", format="png")["data"])
    colours = png_colours(shot)
    if colours < 1000:
        raise Failure(f"the running page shows {colours} colours: no scene")
    print(f"the running page shows {colours} colours")

    if browser.evaluate("document.body.dataset.state") != "running":
        raise Failure("the demo ended before Esc")
    for kind in ("keyDown", "keyUp"):
        browser.send("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape",
                     windowsVirtualKeyCode=27, nativeVirtualKeyCode=27)
    browser.wait_for("document.body.dataset.state === 'ended' || document.body.dataset.state === 'failed'",
                     30, "Esc to end the demo")
    status, text = browser.evaluate("[document.body.dataset.status, document.getElementById('status').textContent]")
    if status != "0" or "status 0" not in text:
        raise Failure(f"after Esc the page says {text!r} (status {status!r})")
    print(f"Esc ended the demo: {text!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--no-isolation", action="store_true")
    parser.add_argument("--chromium", default=shutil.which("chromium") or shutil.which("chromium-browser"))
    options = parser.parse_args()
    if not options.chromium:
        print("SKIP: no Chromium (scripts/install-deps.sh web installs it)")
        return 77

    with tempfile.TemporaryDirectory(prefix="tessik-page-", ignore_cleanup_errors=True) as work:
        frame = os.path.join(work, "reference.ppm")
        subprocess.run(options.reference.split("|") + ["--shot", str(STEP), frame], check=True, timeout=120,
                       stdout=subprocess.DEVNULL)
        reference = read_ppm(frame)

        server_command = [sys.executable, options.server, "--port", "0", options.page]
        if options.no_isolation:
            server_command.append("--no-isolation")
        server = subprocess.Popen(server_command, stdout=subprocess.PIPE, text=True)
        log = open(os.path.join(work, "chromium.log"), "w")
        browser = None
        try:
            address = server.stdout.readline().strip() # printed once the server listens
            if not address.startswith("http://127.0.0.1:"):
                raise Failure(f"the server printed {address!r}")
            browser = DevTools(options.chromium, os.path.join(work, "profile"), log)
            browser.attach_to_page()
            browser.send("Page.enable")
            browser.send("Runtime.enable")
            check_step_frame(browser, address, reference, not options.no_isolation)
            check_running_and_esc(browser, address, not options.no_isolation)
        except Failure as failure:
            print(f"FAILED: {failure}")
            log.flush()
            with open(log.name) as text:
                sys.stdout.write(text.read()[-3000:])
            return 1
        finally:
            if browser:
                browser.close()
            server.terminate()
            server.wait(timeout=10)
            log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
