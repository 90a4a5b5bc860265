"""What the browser test does with a tab of the page: its test helpers, waits,
screenshots, and the picture's place on the screen."""
import os
import time

import support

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
