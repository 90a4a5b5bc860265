"""What the browser test needs besides the browser: the page served on a
free port of 127.0.0.1, the headless runner's shots, and pictures compared
pixel by pixel."""
import argparse
import base64
import os
import re
import subprocess
import sys
import threading

import png

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import serve_page  # noqa: E402

# The policy of a strict host: nothing but the page's own files, no inline
# style or script, WebAssembly allowed.
STRICT_POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
                 "img-src 'self' blob: data:; connect-src 'self'")


class Run:
    """A test's arguments (--page DIR --headless PROGRAM --out DIR), and what
    it found: failures and notes, from any thread."""

    @classmethod
    def from_command_line(cls):
        parser = argparse.ArgumentParser()
        parser.add_argument("--page", required=True)
        parser.add_argument("--headless", required=True)
        parser.add_argument("--out", required=True)
        run = cls(parser.parse_args())
        os.makedirs(run.args.out, exist_ok=True)
        return run

    def __init__(self, args):
        self.args = args
        self.failures = []
        self.notes = []
        self.lock = threading.Lock()

    def fail(self, text):
        with self.lock:
            self.failures.append(text)

    def note(self, text):
        with self.lock:
            self.notes.append(text)

    def guarded(self, tabs, job, *args):
        """job(*args), its tab added to `tabs`; a scenario that cannot go on is one failure, the others still run."""
        try:
            tabs.append(job(*args))
        except Exception as e:
            self.fail(f"{job.__name__}: {type(e).__name__}: {e}")

    def check_requests(self, tabs, server):
        """Nothing fetched from elsewhere than the page's server (a data: address, the page's icon, is
        fetched from nowhere); the names it was asked for, as a note."""
        foreign = sorted(set(u for tab in tabs for u in tab.requested()
                             if not u.startswith(server.url()) and not u.startswith("data:")))
        if foreign:
            self.fail(f"the page asked for more than its own folder: {foreign}")
        self.note(f"the page's server was asked for: {sorted(set(r.split('?')[0] for r in server.requests))}")

    def report(self):
        """Prints the notes and the failures; the test's exit status."""
        for n in self.notes:
            print(n)
        for f in self.failures:
            print("FAILED:", f)
        return 1 if self.failures else 0


class Server:
    """The page's folder as ./run web serves it (tools/serve_page.py), with the
    strict host's policy unless told otherwise, on a port free at the time."""

    def __init__(self, root, policy=STRICT_POLICY, port=0):
        self.requests = []

        outer = self

        class Handler(serve_page.Handler):
            def log_message(self, *args):
                outer.requests.append(self.path)

        self.httpd = serve_page.server(root, port, policy, Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/" + (f"?{query}" if query else "")

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def nanos(seconds):
    """Show seconds as exact nanoseconds: "12.5" -> 12500000000."""
    whole, _, part = seconds.partition(".")
    return int(whole) * 10**9 + int((part + "0" * 9)[:9])


def seconds_text(nanos):
    """Show time as the key scripts write it: "12.345678901"."""
    return f"{nanos // 10**9}.{nanos % 10**9:09d}"


def phase_time(nanos):
    """A show time as the headless runner's trace writes it: "3.019850"."""
    return f"{nanos / 1e9:.6f}"


def headless_shots(program, args, times, folder, name):
    """Runs the headless runner with `args`, writing a shot for each show time
    (a text, as --shot takes it); returns the pictures and the phases traced,
    each with its show time as the trace writes it (phase_time)."""
    os.makedirs(folder, exist_ok=True)
    files = [os.path.join(folder, f"{name}-{i:02d}.png") for i in range(len(times))]
    command = [program, *args] + [f"--shot={t}:{f}" for t, f in zip(times, files)]
    run = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        raise AssertionError(f"{' '.join(command)}: status {run.returncode}\n{run.stderr}")
    phases = [(m.group(2), m.group(1))
              for m in re.finditer(r"^\[([\d.]+) s\] phase (\S+)$", run.stderr, re.M)]
    pictures = []
    for f in files:
        with open(f, "rb") as data:
            pictures.append(png.read(data.read()))
    return pictures, phases


def canvas_rgb(rgba_base64):
    """The page's canvas pixels (R, G, B, A) as R, G, B bytes; every alpha must be opaque."""
    rgba = base64.b64decode(rgba_base64)
    if len(rgba) != 640 * 480 * 4:
        raise AssertionError(f"canvas: {len(rgba)} bytes, not 640 x 480 x 4")
    if rgba[3::4] != b"\xff" * (640 * 480):
        raise AssertionError("canvas: a pixel that is not opaque")
    rgb = bytearray(640 * 480 * 3)
    for c in range(3):
        rgb[c::3] = rgba[c::4]
    return bytes(rgb)


def first_difference(a, b, width):
    """The first pixel (x, y) where two pictures of R, G, B rows differ, and how many differ."""
    if a == b:
        return None
    differing = [i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    x, y = (differing[0] // 3) % width, (differing[0] // 3) // width
    return (x, y), len(differing)


def check_same(what, page_rgb, picture, failures):
    if (picture.width, picture.height) != (640, 480):
        failures.append(f"{what}: the headless shot is {picture.width} x {picture.height}")
        return
    diff = first_difference(page_rgb, picture.rgb, 640)
    if diff:
        (x, y), count = diff
        i = 3 * (y * 640 + x)
        failures.append(f"{what}: {count} pixels differ, the first at ({x}, {y}): page "
                        f"{tuple(page_rgb[i:i + 3])}, headless {tuple(picture.rgb[i:i + 3])}")


def check_on_screen(what, shot, canvas, rect, spare, failures):
    """The page's screenshot shows the canvas picture at `rect` (x, y, scale),
    every pixel a square of scale x scale, and black everywhere else but in
    the `spare` rectangles (the page's buttons)."""
    left, top, scale = rect
    width, height = 640 * scale, 480 * scale
    black = b"\0\0\0"

    def spared(x, y):  # the rectangles are in fractions of pixels: every pixel they touch
        return any(sx - 1 <= x <= sx + sw and sy - 1 <= y <= sy + sh for sx, sy, sw, sh in spare)

    for y in range(shot.height):
        row = shot.rgb[3 * y * shot.width:3 * (y + 1) * shot.width]
        if top <= y < top + height:
            src = canvas[3 * 640 * ((y - top) // scale):3 * 640 * ((y - top) // scale + 1)]
            scaled = b"".join(src[i:i + 3] * scale for i in range(0, len(src), 3))
            expected = black * left + scaled + black * (shot.width - left - width)
        else:
            expected = black * shot.width
        if row == expected:
            continue
        for x in range(shot.width):
            if row[3 * x:3 * x + 3] != expected[3 * x:3 * x + 3] and not spared(x, y):
                failures.append(f"{what}: the screenshot at ({x}, {y}) is {tuple(row[3 * x:3 * x + 3])}, "
                                f"not {tuple(expected[3 * x:3 * x + 3])}")
                return
