#!/usr/bin/python3
"""The show's videos where a viewer sees them: in headless Chromium and in
Firefox ESR, each .mp4 and .webm of the README's show is played in a <video>,
sought to frames of every scene, drawn into a <canvas> and read back; every
pixel is compared with the headless runner's --shot of that frame's time.
Bounds, per channel: the .webm (lossless) every pixel within 3 levels; the
.mp4 (H.264 High, lossy) every pixel within 6 and at most one in ten
thousand beyond 3. The worst difference of each colour is printed.

Usage: video_test.py --headless PROGRAM --out DIR
"""
import argparse
import functools
import http.server
import json
import os
import subprocess
import sys
import threading
import time

import bidi
import cdp
import png

SEED = "1"
KEYS = "3:a 8:a 12:a 20:a 26:Escape"
FPS = 60
# Frames of the title, the tunnel, the zoom, the flight, the chase, the
# explosion, the final scene, its sparks and toadstools, and the closing line.
FRAMES = [100, 250, 340, 420, 560, 700, 800, 960, 1150, 1300, 1450, 1600, 1720]
BOUNDS = {  # kind: (every pixel within, share of pixels allowed beyond 3)
    "webm": (3, 0.0),
    "mp4": (6, 1e-4),
}

PAGE = """<!doctype html><meta charset="utf-8"><title>videos</title>
<video muted playsinline preload="auto"></video><canvas></canvas>
<script>
const video = document.querySelector("video"), canvas = document.querySelector("canvas");
const once = (what) => new Promise((done) => video.addEventListener(what, done, {once: true}));
async function load(name) {
  const loaded = once("loadeddata");
  video.src = name;
  await loaded;
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  return [video.videoWidth, video.videoHeight];
}
// Frame k drawn and compared with the shot (640 x 480 R, G, B bytes), each
// show pixel a 2 x 2 block: for each colour of the shot its pixels, the
// worst channel difference and the pixels more than 3 off.
async function compare(k, fps, shot) {
  const sought = once("seeked");
  video.currentTime = (k + 0.5) / fps;
  await sought;
  if (video.requestVideoFrameCallback)
    await new Promise((done) => { video.requestVideoFrameCallback(done); setTimeout(done, 1000); });
  const g = canvas.getContext("2d", {willReadFrequently: true});
  g.drawImage(video, 0, 0);
  const got = g.getImageData(0, 0, canvas.width, canvas.height).data;
  const want = new Uint8Array(await (await fetch(shot)).arrayBuffer());
  const colours = new Map();
  for (let y = 0; y < canvas.height; ++y) {
    for (let x = 0; x < canvas.width; ++x) {
      const s = 3 * ((y >> 1) * 640 + (x >> 1)), v = 4 * (y * canvas.width + x);
      const key = (want[s] << 16) | (want[s + 1] << 8) | want[s + 2];
      const d = Math.max(Math.abs(got[v] - want[s]), Math.abs(got[v + 1] - want[s + 1]), Math.abs(got[v + 2] - want[s + 2]));
      let c = colours.get(key);
      if (!c) colours.set(key, c = [0, 0, 0]);
      c[0]++;
      if (d > c[1]) c[1] = d;
      if (d > 3) c[2]++;
    }
  }
  return JSON.stringify([...colours]);
}
</script>
"""


class RangedServer:
    """A folder over HTTP on 127.0.0.1, with the byte ranges a <video> asks for to seek."""

    def __init__(self, root):
        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.translate_path(self.path)
                wanted = self.headers.get("Range")
                if not wanted or not os.path.isfile(path):
                    return super().do_GET()
                with open(path, "rb") as f:
                    data = f.read()
                first, last = wanted.split("=", 1)[1].split("-", 1)
                first = int(first)
                last = min(int(last) if last else len(data) - 1, len(data) - 1)
                self.send_response(206)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Accept-Ranges", "bytes")
                self.send_header("Content-Range", f"bytes {first}-{last}/{len(data)}")
                self.send_header("Content-Length", str(last - first + 1))
                self.end_headers()
                self.wfile.write(data[first:last + 1])

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def frame_time(k):
    """Frame k's show time, as --shot takes it: frame k shows what stood at k / fps."""
    nanos = k * 10**9 // FPS
    return f"{nanos // 10**9}.{nanos % 10**9:09d}"


def record(program, out):
    """The README's show as each kind of video, and a shot (raw R, G, B) of each frame compared."""
    shots = [f"--shot={frame_time(k)}:{os.path.join(out, f'frame{k}.png')}" for k in FRAMES]
    for kind in BOUNDS:
        command = [program, "--seed", SEED, "--keys", KEYS, "--record", os.path.join(out, f"show.{kind}")]
        if kind == "mp4":
            command += shots
        run = subprocess.run(command, capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            raise AssertionError(f"{' '.join(command)}: status {run.returncode}\n{run.stderr}")
    for k in FRAMES:
        with open(os.path.join(out, f"frame{k}.png"), "rb") as f:
            picture = png.read(f.read())
        with open(os.path.join(out, f"frame{k}.rgb"), "wb") as f:
            f.write(picture.rgb)


def loaded(tab):
    end = time.monotonic() + 60
    while tab.evaluate("typeof compare") != "function":
        if time.monotonic() > end:
            raise AssertionError("the page did not load")
        time.sleep(0.1)


def play(tab, kind):
    """{colour: [pixels, worst, beyond 3]} over the frames compared, and the frames' worst."""
    width, height = tab.evaluate(f'load("show.{kind}")')
    if (width, height) != (1280, 960):
        raise AssertionError(f"show.{kind} is {width} x {height}")
    colours, frames = {}, {}
    for k in FRAMES:
        found = json.loads(tab.evaluate(f'compare({k}, {FPS}, "frame{k}.rgb")', timeout=120))
        frames[k] = max(c[1] for _, c in found)
        for key, (pixels, worst, beyond) in found:
            c = colours.setdefault(key, [0, 0, 0])
            c[0] += pixels
            c[1] = max(c[1], worst)
            c[2] += beyond
    return colours, frames


def check(results, failures, notes):
    for (browser, kind), (colours, frames) in sorted(results.items()):
        most, share = BOUNDS[kind]
        what = f"{browser}, show.{kind}"
        pixels = sum(c[0] for c in colours.values())
        beyond = sum(c[2] for c in colours.values())
        notes.append(f"{what}: worst per colour (pixels more than 3 off / pixels):")
        for key, (n, worst, over) in sorted(colours.items(), key=lambda item: -item[1][0]):
            notes.append(f"    ({key >> 16:3}, {(key >> 8) & 255:3}, {key & 255:3})  {worst:3}   {over} / {n}")
            if worst > most:
                failures.append(f"{what}: colour ({key >> 16}, {(key >> 8) & 255}, {key & 255}) up to {worst} off")
        notes.append(f"{what}: frames' worst {frames}")
        if beyond > share * pixels:
            failures.append(f"{what}: {beyond} of {pixels} pixels more than 3 off")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--headless", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    started = time.monotonic()
    failures, notes, results = [], [], {}
    record(args.headless, args.out)
    with open(os.path.join(args.out, "index.html"), "w") as f:
        f.write(PAGE)
    server = RangedServer(args.out)
    try:
        chromium = cdp.Browser(1400, 1100)
        try:
            tab = chromium.open(server.url, 1400, 1100)
            loaded(tab)
            for kind in BOUNDS:
                results["Chromium", kind] = play(tab, kind)
        finally:
            chromium.close()
        with bidi.Browser() as firefox:
            tab = firefox.open(server.url, 1400, 1100)
            loaded(tab)
            for kind in BOUNDS:
                results[firefox.version, kind] = play(tab, kind)
    finally:
        server.close()
    check(results, failures, notes)
    notes.append(f"the video test took {time.monotonic() - started:.0f} s")
    for n in notes:
        print(n)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
