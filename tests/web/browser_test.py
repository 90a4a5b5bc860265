#!/usr/bin/python3
"""The show's web page in headless Chromium, as a viewer would have it.

Three scripted shows (?seed=S&keys=...) keep the canvas's pictures at given
show times; each must equal the headless runner's --shot at those times, and
their phases must begin at the same show times. A fourth show is played with
keys sent to the page: the start overlay takes the first click, "?" ends the
title scene with the credits page, and the keys the page admitted, replayed
by the headless runner, give the pictures the page showed. Also checked: the
page's folder and sizes, that nothing is fetched from elsewhere, the first
picture's time, the frame rate of a frame-paced scene, the renderer's CPU, and
screenshots at a 1920 x 1080 window with the picture whole and centred.

Usage: browser_test.py --page DIR --headless PROGRAM --out DIR
"""
import argparse
import base64
import gzip
import os
import sys
import threading
import time
import urllib.parse

import cdp
import png
import processes
import support

SEEDS = (11, 4242, 987654)
KEYS = "2:a 6:b 10:c 13:d 18:Escape"
# Title, star tunnel, zoom playback, night flight, its chase, final scene, closing line.
SHOT_TIMES = ("1.2", "1.9", "4", "6.25", "8", "10.6", "12.5", "16", "19")
SCENES = ("title", "star-tunnel", "night-flight", "final-scene")
LIVE_SEED = 77
MAX_GZIPPED = 400 * 1024
MAX_FIRST_PICTURE_MS = 1000
MAX_CPU_SHARE = 0.15
# The frame-paced scenes hand the page 60 pictures a second; how many of them
# headless Chromium paints depends on its own frame clock and the machine's load.
MIN_PICTURES_PER_SECOND = 58
MIN_PAINTED_PER_SECOND = 40

HELPERS = r"""
window.vtTest = window.vtTest || {
  base64(pixels) {
    let s = '';
    for (let i = 0; i < pixels.length; i += 0x8000) s += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return btoa(s);
  },
  shot(s) { return {atNs: s.atNs, pictureNs: s.pictureNs, rgba: this.base64(s.pixels)}; },
  // Frames the page painted over `ms`, and how many of them brought a new picture.
  frames(ms) {
    return new Promise((resolve) => {
      let start = null, frames = 0, fresh = 0, last = VT.picture.shownCount;
      const puts = VT.picture.shownCount;
      const step = (t) => {
        if (start === null) start = t;
        frames++;
        if (VT.picture.shownCount !== last) { fresh++; last = VT.picture.shownCount; }
        if (t - start < ms) requestAnimationFrame(step);
        else resolve({ms: t - start, frames: frames, fresh: fresh, puts: VT.picture.shownCount - puts});
      };
      requestAnimationFrame(step);
    });
  },
  rect(id) { const r = document.getElementById(id).getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; },
};
true
"""


class Run:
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


def wait_for(tab, expression, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if tab.evaluate(expression):
            return
        time.sleep(0.05)
    raise AssertionError(f"{what}: not within {timeout} s ({expression})")


def phase(tab):
    return tab.evaluate("document.body.dataset.phase || ''")


def screenshot(run, tab, name):
    data = tab.screenshot()
    folder = os.path.join(run.args.out, "screens")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".png"), "wb") as f:
        f.write(data)
    return data


def check_layout(run, tab, what):
    """The picture whole and centred, at the largest whole scale that fits."""
    width, height = tab.evaluate("[innerWidth, innerHeight]")
    x, y, w, h = tab.evaluate(HELPERS + "; vtTest.rect('screen')")
    scale = min(width // 640, height // 480)
    want = [(width - 640 * scale) // 2, (height - 480 * scale) // 2, 640 * scale, 480 * scale]
    if [x, y, w, h] != want:
        run.fail(f"{what}: the canvas is at {[x, y, w, h]} in {width} x {height}, not at {want}")
    return int(x), int(y), scale


def page_phases(tab):
    return [(name, support.phase_time(ns)) for name, ns in tab.evaluate("VT.page.phases")]


def scripted_show(run, browser, server, seed, first):
    what = f"seed {seed}"
    query = urllib.parse.urlencode({"seed": seed, "keys": KEYS, "shots": ",".join(SHOT_TIMES)})
    tab = browser.open(server.url(query))
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing'", 20, f"{what}: the show starts")
    seen = set()
    frames = None
    while tab.evaluate("VT.page.state") != "ended":
        now = phase(tab)
        if first and now and now not in seen:
            seen.add(now)
            time.sleep(0.8)
            screenshot(run, tab, f"scripted-{now}")
            if now == "title":
                check_layout(run, tab, f"{what}, title")
        if now == "star-tunnel" and frames is None:
            frames = tab.evaluate(HELPERS + "; vtTest.frames(2000)")
        time.sleep(0.1)
    if first:
        screenshot(run, tab, "scripted-ended")

    if tab.evaluate("VT.page.message"):
        run.fail(f"{what}: the page says {tab.evaluate('VT.page.message')!r}")
    shots = [tab.evaluate(HELPERS + f"; vtTest.shot(VT.picture.shots[{i}])") for i in range(len(SHOT_TIMES))]
    pictures, phases = support.headless_shots(run.args.headless, [f"--seed={seed}", f"--keys={KEYS}"],
                                              SHOT_TIMES, os.path.join(run.args.out, "headless"), f"seed{seed}")
    for t, shot, picture in zip(SHOT_TIMES, shots, pictures):
        support.check_same(f"{what} at {t} s", support.canvas_rgb(shot["rgba"]), picture, run.failures)
    if page_phases(tab) != phases:
        run.fail(f"{what}: the page's phases {page_phases(tab)} are not the headless runner's {phases}")
    starts = dict((name, float(t)) for name, t in phases)
    for scene, after in zip(SCENES, SCENES[1:] + ("closing",)):
        if not any(starts.get(scene, 1e9) <= float(t) < starts.get(after, 0) for t in SHOT_TIMES):
            run.fail(f"{what}: no shot falls in the {scene} scene (phases {phases})")

    first_ms = tab.evaluate("VT.picture.firstShownMs")
    loaded = tab.evaluate("performance.getEntriesByType('navigation')[0].responseEnd")
    run.note(f"{what}: first picture on the canvas {first_ms:.0f} ms after the page started loading "
             f"(the page itself loaded in {loaded:.0f} ms)")
    if first_ms > MAX_FIRST_PICTURE_MS:
        run.fail(f"{what}: the first picture came {first_ms:.0f} ms after the page started loading")
    if frames:
        put, painted = (1000 * frames[k] / frames["ms"] for k in ("puts", "fresh"))
        run.note(f"{what}: in the star tunnel {put:.1f} pictures a second went to the canvas, and "
                 f"{painted:.1f} a second were painted ({frames['fresh']} of the page's {frames['frames']} "
                 f"frames in {frames['ms']:.0f} ms brought a new one)")
        if put < MIN_PICTURES_PER_SECOND or painted < MIN_PAINTED_PER_SECOND:
            run.fail(f"{what}: in the star tunnel only {put:.1f} pictures a second went to the canvas "
                     f"and {painted:.1f} were painted")
    return tab


KEYS_BY_NAME = {  # key, code, Windows key code, text
    "?": ("?", "Slash", 191, "?"), "a": ("a", "KeyA", 65, "a"), "x": ("x", "KeyX", 88, "x"),
    "Escape": ("Escape", "Escape", 27, None), "s": ("s", "KeyS", 83, "s"),
}


def live_show(run, browser, server, downloads):
    what = "live keys"
    tab = browser.open(server.url(f"seed={LIVE_SEED}"))
    browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    wait_for(tab, "document.body.dataset.phase === 'title' && VT.picture.shownNs > 1e9", 20, f"{what}: the title")
    screenshot(run, tab, "live-title-overlay")
    if tab.evaluate("document.getElementById('start').hidden"):
        run.fail(f"{what}: no start overlay")
    tab.click(960, 500)
    time.sleep(0.5)
    if not tab.evaluate("document.getElementById('start').hidden") or phase(tab) != "title":
        run.fail(f"{what}: the click did not take the overlay away, or ended the title ({phase(tab)})")
    # The click let the page make sounds: a tone plays on the audio clock and ends.
    if tab.evaluate("VT.sound.context && VT.sound.context.state") != "running":
        run.fail(f"{what}: no running audio after the click")
    else:
        tab.evaluate("VT.sound.play(0, 440, 0.05); true")
        time.sleep(0.5)
        if tab.evaluate("VT.sound.sounding.length") != 0:
            run.fail(f"{what}: a tone of 0.05 s has not ended after 0.5 s")
    captures = []

    def press(name, scene, wait=1.0):
        tab.key(*KEYS_BY_NAME[name][:3], text=KEYS_BY_NAME[name][3])
        wait_for(tab, f"document.body.dataset.phase === '{scene}'", 10, f"{what}: {name} leads to {scene}")
        time.sleep(wait)
        captures.append((scene, tab.evaluate(HELPERS + "; vtTest.shot(VT.picture.capture())")))
        return captures[-1][1]

    credits = press("?", "credits")
    shot = png.read(screenshot(run, tab, "live-credits"))
    left, top, scale = check_layout(run, tab, f"{what}, credits")
    spare = [tab.evaluate(HELPERS + "; vtTest.rect('save')")]
    support.check_on_screen(f"{what}, the credits page on screen", shot, support.canvas_rgb(credits["rgba"]),
                            (left, top, scale), spare, run.failures)
    # Ctrl+S saves the picture and is no key of the show's.
    tab.key("s", "KeyS", 83, modifiers=2)
    end = time.monotonic() + 10
    while time.monotonic() < end and not any(f.endswith(".png") for f in os.listdir(downloads)):
        time.sleep(0.1)
    saved = [f for f in os.listdir(downloads) if f.endswith(".png")]
    if not saved:
        run.fail(f"{what}: Ctrl+S saved no picture")
    else:
        with open(os.path.join(downloads, saved[0]), "rb") as f:
            support.check_same(f"{what}: the picture Ctrl+S saved", support.canvas_rgb(credits["rgba"]),
                               png.read(f.read()), run.failures)
    if phase(tab) != "credits":
        run.fail(f"{what}: Ctrl+S ended the credits page")
    press("a", "star-tunnel")
    screenshot(run, tab, "live-star-tunnel")
    press("Escape", "night-flight")
    screenshot(run, tab, "live-night-flight")
    press("x", "final-scene", wait=2.0)
    screenshot(run, tab, "live-final-scene")
    tab.key(*KEYS_BY_NAME["Escape"][:3])
    wait_for(tab, "VT.page.state === 'ended'", 10, f"{what}: the show ends after the closing line")
    screenshot(run, tab, "live-ended")
    if tab.evaluate("document.getElementById('again').hidden"):
        run.fail(f"{what}: no \"Dar karta\" button when the show is over")

    script = tab.evaluate("VT.page.keyScript")
    keys_file = os.path.join(run.args.out, "live-keys.txt")
    with open(keys_file, "w") as f:
        f.write(script)
    times = [support.seconds_text(c["pictureNs"]) for _, c in captures]
    pictures, phases = support.headless_shots(run.args.headless, [f"--keys-file={keys_file}"], times,
                                              os.path.join(run.args.out, "headless"), "live")
    for (scene, capture), t, picture in zip(captures, times, pictures):
        support.check_same(f"{what}, {scene} at {t} s, replayed", support.canvas_rgb(capture["rgba"]), picture,
                           run.failures)
    if page_phases(tab) != phases:
        run.fail(f"{what}: the page's phases {page_phases(tab)} are not the replay's {phases}")
    # "Dar karta": a new show, with a new seed.
    x, y, w, h = tab.evaluate(HELPERS + "; vtTest.rect('again')")
    tab.click(x + w / 2, y + h / 2)
    wait_for(tab, "VT.page.state === 'playing' && document.body.dataset.phase === 'title'", 20,
             f"{what}: \"Dar karta\" starts a new show")
    # Alt+Enter and a double click: full screen and back, the title going on.
    tab.key("Enter", "Enter", 13, text="\r", modifiers=1)
    wait_for(tab, "!!document.fullscreenElement && innerWidth === screen.width", 10, f"{what}: Alt+Enter")
    time.sleep(0.3)
    check_layout(run, tab, f"{what}, full screen")
    tab.click(960, 500)
    tab.click(960, 500, count=2)
    wait_for(tab, "!document.fullscreenElement", 10, f"{what}: a double click leaves full screen")
    if phase(tab) != "title":
        run.fail(f"{what}: Alt+Enter or the double click ended the title ({phase(tab)})")
    return tab


def check_folder(run):
    names = sorted(os.listdir(run.args.page))
    if names != ["index.html", "vantorelisas.js", "vantorelisas.wasm"]:
        run.fail(f"the page's folder holds {names}")
    sizes = {}
    for name in ("vantorelisas.wasm", "vantorelisas.js"):
        with open(os.path.join(run.args.page, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), len(gzip.compress(data, 9)))
    total = sum(z for _, z in sizes.values())
    run.note("sizes: " + ", ".join(f"{n} {s} bytes ({z} gzipped)" for n, (s, z) in sizes.items()) +
             f"; {total} bytes gzipped together")
    if total > MAX_GZIPPED:
        run.fail(f"the .wasm and .js take {total} bytes gzipped, more than {MAX_GZIPPED}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--out", required=True)
    run = Run(parser.parse_args())
    os.makedirs(run.args.out, exist_ok=True)
    downloads = os.path.join(run.args.out, "downloads")
    os.makedirs(downloads, exist_ok=True)
    for f in os.listdir(downloads):
        os.remove(os.path.join(downloads, f))
    check_folder(run)
    server = support.Server(run.args.page)
    browser = cdp.Browser(1920, 1080)
    started = time.monotonic()
    tabs = []
    try:
        jobs = [threading.Thread(target=guarded, args=(run, tabs, scripted_show, run, browser, server, seed, i == 0))
                for i, seed in enumerate(SEEDS)]
        jobs.append(threading.Thread(target=guarded, args=(run, tabs, live_show, run, browser, server, downloads)))
        for job in jobs:
            job.start()
        for job in jobs:
            job.join()
        for pid, share, seconds in processes.renderer_cpu(browser.process.pid):
            run.note(f"renderer {pid}: {100 * share:.1f} % of one core over its {seconds:.1f} s")
            if share > MAX_CPU_SHARE:
                run.fail(f"renderer {pid} used {100 * share:.1f} % of one core")
    finally:
        browser.close()
        server.close()
    foreign = sorted(set(u for tab in tabs for u in tab.requested() if not u.startswith(server.url())))
    if foreign:
        run.fail(f"the page asked for more than its own folder: {foreign}")
    run.note(f"the page's server was asked for: {sorted(set(r.split('?')[0] for r in server.requests))}")
    run.note(f"the browser test took {time.monotonic() - started:.0f} s")
    for n in run.notes:
        print(n)
    for f in run.failures:
        print("FAILED:", f)
    return 1 if run.failures else 0


def guarded(run, tabs, job, *args):
    try:
        tabs.append(job(*args))
    except Exception as e:  # a scenario that cannot go on is one failure, the others still run
        run.fail(f"{job.__name__}: {type(e).__name__}: {e}")


if __name__ == "__main__":
    sys.exit(main())
