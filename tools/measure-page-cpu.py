#!/usr/bin/python3
"""Plays the browser test's scripted show (seed 11) in headless Chromium, one
tab alone in a browser of its own, and prints the processor time Chromium's
renderer and GPU process took from the key that starts the show to its end,
against the wall time. With more than one page folder (say, before and after
a change), their runs take turns, so that a machine's changing load falls on
each alike, and each gets its median.

With --floor, the first page's show is played once more beforehand with its
canvas's putImageData calls noted (moment and rectangle), and a bare page
takes its turn beside the others: a canvas of the same size, placed and
styled as the show's, that makes only those calls at those moments, with no show, no WebAssembly and no
sound. What Chromium takes for it is the least that showing these pictures
costs, whatever the show does.

Usage: tools/measure-page-cpu.py [PAGE_DIR...] [--runs N] [--width W --height H] [--floor]
PAGE_DIR defaults to build/web (what ./run web builds).
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402
import processes  # noqa: E402
import support  # noqa: E402

KEYS = "2:a 6:b 10:c 13:d 18:Escape"


# Notes each putImageData of the page's canvas: [ms since the first, x, y, w, h].
NOTE_PUTS = """(() => {
  const c = VT.picture.context, put = c.putImageData.bind(c);
  window.vtPuts = [];
  c.putImageData = (image, dx, dy, x, y, w, h) => {
    window.vtPuts.push([performance.now(), x, y, w, h]);
    return put(image, dx, dy, x, y, w, h);
  };
  const style = getComputedStyle(VT.picture.canvas);
  window.vtCanvas = {width: VT.picture.canvas.width, height: VT.picture.canvas.height,
                     style: ['position', 'left', 'top', 'width', 'height', 'transform', 'transform-origin',
                             'image-rendering'].map(p => `${p}: ${style.getPropertyValue(p)}`).join('; ')};
  return true;
})()"""

# The bare page: the noted calls on a canvas alike, each at its moment.
FLOOR_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
</style></head><body><canvas width="WIDTH" height="HEIGHT" style="STYLE"></canvas><script>
const puts = PUTS;
const canvas = document.querySelector('canvas');
const context = canvas.getContext('2d', {alpha: false, desynchronized: true});
const image = new ImageData(canvas.width, canvas.height);
for (let i = 0; i < image.data.length; i += 4) image.data.set([i >> 4 & 255, i >> 12 & 255, 90, 255], i);
context.putImageData(image, 0, 0);
window.floor = {state: 'ready', start() {
  this.state = 'playing';
  const start = performance.now();
  let next = 0;
  const step = () => {
    while (next < puts.length && performance.now() - start >= puts[next][0]) {
      const [, x, y, w, h] = puts[next++];
      context.putImageData(image, 0, 0, x, y, w, h);
    }
    if (next === puts.length) { this.state = 'ended'; return; }
    setTimeout(step, puts[next][0] - (performance.now() - start));
  };
  step();
}};
</script></body></html>
"""


def wait_for(tab, expression, seconds, failure, pause):
    end = time.monotonic() + seconds
    while not tab.evaluate(expression):
        if time.monotonic() > end:
            raise RuntimeError(failure)
        time.sleep(pause)


def cpu_shares(before, after, wall):
    return {kind: (after.get(kind, 0) - before.get(kind, 0)) / wall for kind in ("renderer", "gpu")}


def play(page, width, height, note_puts=False):
    """The scripted show; its CPU shares, wall time and (noted) puts."""
    # No policy: a page of older builds has its style inline.
    server = support.Server(page, policy=None)
    browser = cdp.Browser(width, height)
    noted = None
    try:
        tab = browser.open(server.url(urllib.parse.urlencode({"seed": 11, "keys": KEYS})), width, height)
        wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 30,
                 "no first picture", 0.05)
        time.sleep(0.5)
        if note_puts:
            tab.evaluate(NOTE_PUTS)
        before, started = processes.cpu_by_kind(browser.process.pid), time.monotonic()
        # A key that is no key of the show's takes the overlay away.
        tab.key("x", "KeyX", 88, text="x")
        wait_for(tab, "VT.page.state === 'ended'", 120, "the show has not ended in 120 s", 0.2)
        after, wall = processes.cpu_by_kind(browser.process.pid), time.monotonic() - started
        if note_puts:
            noted = json.loads(tab.evaluate("JSON.stringify({canvas: window.vtCanvas, puts: window.vtPuts})"))
    finally:
        browser.close()
        server.close()
    return cpu_shares(before, after, wall), wall, noted


def one_show(page, width, height):
    shares, wall, _ = play(page, width, height)
    return shares, wall


def write_floor_page(noted, folder):
    puts = noted["puts"]
    if not puts:
        raise RuntimeError("the show drew nothing")
    first = puts[0][0]
    canvas = noted["canvas"]
    html = (FLOOR_PAGE.replace("STYLE", canvas["style"])
            .replace("WIDTH", str(canvas["width"])).replace("HEIGHT", str(canvas["height"]))
            .replace("PUTS", json.dumps([[round(p[0] - first, 3)] + p[1:] for p in puts])))
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(html)
    return len(puts)


def one_floor(folder, width, height):
    server = support.Server(folder, policy=None)
    browser = cdp.Browser(width, height)
    try:
        tab = browser.open(server.url(), width, height)
        wait_for(tab, "typeof floor !== 'undefined'", 30, "the bare page has not loaded", 0.05)
        time.sleep(0.5)
        before, started = processes.cpu_by_kind(browser.process.pid), time.monotonic()
        tab.evaluate("floor.start(), true")
        wait_for(tab, "floor.state === 'ended'", 120, "the bare page has not ended in 120 s", 0.2)
        after, wall = processes.cpu_by_kind(browser.process.pid), time.monotonic() - started
    finally:
        browser.close()
        server.close()
    return cpu_shares(before, after, wall), wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pages", nargs="*", default=["build/web"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--width", type=int, default=1920)
    parser.add_argument("--height", type=int, default=1080)
    parser.add_argument("--floor", action="store_true")
    args = parser.parse_args()
    rows = {page: [] for page in args.pages}
    floor = tempfile.TemporaryDirectory() if args.floor else None
    if floor:
        _, _, noted = play(args.pages[0], args.width, args.height, note_puts=True)
        count = write_floor_page(noted, floor.name)
        print(f"floor: {count} puts of {args.pages[0]}'s show, on a bare page", flush=True)
        rows["floor"] = []
    for _ in range(args.runs):
        for page in rows:
            if page == "floor":
                shares, wall = one_floor(floor.name, args.width, args.height)
            else:
                shares, wall = one_show(page, args.width, args.height)
            rows[page].append(shares)
            # Seconds too: the bare page ends with its last picture, the show some time after.
            print(f"{page}: renderer {100 * shares['renderer']:.1f} %, GPU process {100 * shares['gpu']:.1f} %, "
                  f"together {100 * (shares['renderer'] + shares['gpu']):.1f} % of one core over {wall:.1f} s "
                  f"({(shares['renderer'] + shares['gpu']) * wall:.2f} processor s)", flush=True)
    for page, shares in rows.items():
        median = {k: statistics.median(r[k] for r in shares) for k in ("renderer", "gpu")}
        together = statistics.median(r["renderer"] + r["gpu"] for r in shares)
        print(f"{page}, median of {args.runs}: renderer {100 * median['renderer']:.1f} %, GPU process "
              f"{100 * median['gpu']:.1f} %, together {100 * together:.1f} %")


if __name__ == "__main__":
    main()
