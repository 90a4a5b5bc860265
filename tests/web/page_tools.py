"""What the browser test does with a tab of the page: its test helpers, waits,
screenshots, and the picture's place on the screen."""
import math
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
  // Where the page's buttons and message are that can be seen.
  controls() {
    return Array.from(document.querySelectorAll('button, #message')).filter((e) => !e.closest('[hidden]'))
      .map((e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  },
  // From now on, the picture the canvas held at each of the show times
  // given (ns): kept as a new picture is about to replace it, and at the end.
  shotTimes: [],
  shots: [],
  watchShots(times) {
    this.shotTimes = times.slice().sort((a, b) => a - b);
    this.shots = [];
    const keep = (nextNs) => {
      while (this.shotTimes.length && this.shotTimes[0] < nextNs) {
        const shot = VT.picture.capture();
        shot.atNs = this.shotTimes.shift();
        this.shots.push(shot);
      }
    };
    const show = VT.picture.show, ended = VT.page.ended;
    VT.picture.show = function () {
      keep(arguments[arguments.length - 1]);  // the show time it stands from
      return show.apply(this, arguments);
    };
    VT.page.ended = function () {
      keep(Infinity);
      return ended.apply(this, arguments);
    };
    return true;
  },
  // From now on, the page's clock at every phase: [name, show time (ns), ms].
  phaseMs: null,
  watchPhases() {
    if (this.phaseMs) return;
    this.phaseMs = [];
    const phase = VT.page.phase;
    VT.page.phase = (name, showNs) => {
      this.phaseMs.push([name, showNs, performance.now()]);
      phase.call(VT.page, name, showNs);
    };
  },
};
true
"""


# How long the start overlay is left alone, and how far the page's clock may
# run ahead of show time once the show has started (a batch of the pacer's).
HELD_SECONDS = 1.0
AHEAD_MS = 4.1


def held_until_started(run, tab, what, start, name=None):
    """The page shows its first picture under the start overlay and the show
    stands still there; then `start` takes the overlay away. From here on the
    page's clock is noted at every phase, for check_started_late."""
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 20,
             f"{what}: the first picture")
    tab.evaluate(HELPERS + "; vtTest.watchPhases(); true")
    time.sleep(HELD_SECONDS)
    held = tab.evaluate("[document.getElementById('start').hidden, VT.picture.shownCount, VT.picture.shownNs, "
                        "document.body.dataset.phase || '']")
    if held != [False, 1, 0, "startup"]:
        run.fail(f"{what}: {HELD_SECONDS} s after the first picture, under the start overlay, the page shows "
                 f"(overlay hidden, pictures, show time, phase) {held}, not [False, 1, 0, 'startup']")
    if name:
        screenshot(run, tab, name)
    start()
    wait_for(tab, "document.getElementById('start').hidden", 10, f"{what}: the start overlay goes")


def check_started_late(run, tab, what):
    """Every phase but the first came after the start, at its show time after
    the start or later."""
    started, phases, names = tab.evaluate("[VT.page.startedMs, vtTest.phaseMs, VT.page.phases.map((p) => p[0])]")
    if started is None:
        run.fail(f"{what}: the page does not say when the show was started")
        return
    if [name for name, _, _ in phases] != names[1:]:
        run.fail(f"{what}: after the start the show entered {[name for name, _, _ in phases]}, not {names[1:]}")
    early = [(name, ns, ms) for name, ns, ms in phases if ms < started + ns / 1e6 - AHEAD_MS]
    if early:
        run.fail(f"{what}: phases before their show time after the start ({started:.0f} ms on the page's clock): "
                 + ", ".join(f"{name} of {ns / 1e9:.3f} s at {ms:.0f} ms" for name, ns, ms in early))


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


def expected_layout(width, height):
    """The picture's scale and place, in device pixels, in a visible area of
    width x height device pixels: the largest whole multiple of 640 x 480
    that fits, unless that is less than three quarters of the largest size
    that fits, and then that size; centred."""
    largest = min(width / 640, height / 480)
    whole = math.floor(largest)
    scale = whole if whole >= 1 and whole >= 0.75 * largest else largest
    w, h = min(math.floor(640 * scale + 0.5), width), min(math.floor(480 * scale + 0.5), height)
    return scale, [(width - w) // 2, (height - h) // 2, w, h]


def check_layout(run, tab, what):
    """The picture whole and centred in the visible area at the scale
    expected_layout gives; returns its left, top (device pixels) and scale."""
    ratio, width, height, left, top = tab.evaluate(
        "[devicePixelRatio, visualViewport.width, visualViewport.height, visualViewport.offsetLeft, "
        "visualViewport.offsetTop]")
    scale, want = expected_layout(math.floor(width * ratio + 0.5), math.floor(height * ratio + 0.5))
    want[0] += math.floor(left * ratio + 0.5)
    want[1] += math.floor(top * ratio + 0.5)
    # Where the page put it, in device pixels, and where the browser has it
    # (in CSS pixels, which need not hold a device pixel exactly).
    placed = tab.evaluate("[VT.picture.device.left, VT.picture.device.top, VT.picture.device.width, "
                          "VT.picture.device.height]")
    rect = tab.evaluate(HELPERS + "; vtTest.rect('screen')")
    if placed != want or any(abs(v * ratio - p) > 1 for v, p in zip(rect, placed)):
        run.fail(f"{what}: the canvas is at {placed} device pixels ({[round(v * ratio, 2) for v in rect]} as the "
                 f"browser has it) in {width * ratio:g} x {height * ratio:g} (ratio {ratio}), not at {want}")
    return want[0], want[1], scale


def page_phases(tab):
    return [(name, support.phase_time(ns)) for name, ns in tab.evaluate("VT.page.phases")]
