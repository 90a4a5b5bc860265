"""Scripted shows (?seed=S&keys=...), started by a click on the start overlay
as a viewer would: the canvas's pictures at given show times against the
headless runner's --shot at those times, the phases' show times, the show
standing still until the click and playing from it, the first picture's time,
the star tunnel's frame rate, and the closing picture on the screen with
nothing over it but the page's buttons."""
import os
import time
import urllib.parse

import png
import support
from page_tools import (HELPERS, check_layout, check_started_late, held_until_started, page_phases, phase, screenshot,
                        wait_for)

SEEDS = (11, 4242, 987654)
KEYS = "2:a 6:b 10:c 13:d 18:Escape"
# Title, star tunnel, zoom playback, night flight, its chase, final scene, closing line.
SHOT_TIMES = ("1.2", "1.9", "4", "6.25", "8", "10.6", "12.5", "16", "19")
SCENES = ("title", "star-tunnel", "night-flight", "final-scene")
MAX_FIRST_PICTURE_MS = 1000
# The frame-paced scenes hand the page 60 pictures a second; how many of them
# headless Chromium paints depends on its own frame clock and the machine's load.
MIN_PICTURES_PER_SECOND = 58
MIN_PAINTED_PER_SECOND = 30


def scripted_show(run, browser, server, seed, first):
    what = f"seed {seed}"
    query = urllib.parse.urlencode({"seed": seed, "keys": KEYS})
    tab = browser.open(server.url(query))

    def start():
        tab.evaluate(HELPERS + f"; vtTest.watchShots([{','.join(str(support.nanos(t)) for t in SHOT_TIMES)}])")
        tab.click(960, 500)

    held_until_started(run, tab, what, start, "scripted-overlay" if first else None)
    seen = set()
    frames = None
    while tab.evaluate("VT.page.state") != "ended":
        now = phase(tab)
        if first and now in SCENES + ("closing",) and now not in seen:
            seen.add(now)
            time.sleep(0.8)
            screenshot(run, tab, f"scripted-{now}")
            if now == "title":
                check_layout(run, tab, f"{what}, title")
        if now == "star-tunnel" and frames is None:
            frames = tab.evaluate(HELPERS + "; vtTest.frames(2000)")
        time.sleep(0.1)
    if first:
        shot = png.read(screenshot(run, tab, "scripted-ended"))
        left, top, scale = check_layout(run, tab, f"{what}, ended")
        closing = tab.evaluate(HELPERS + "; vtTest.shot(VT.picture.capture())")
        spare = tab.evaluate(HELPERS + "; vtTest.controls()")
        support.check_on_screen(f"{what}, the closing picture on screen", shot, support.canvas_rgb(closing["rgba"]),
                                (left, top, scale), spare, run.failures)
    check_started_late(run, tab, what)

    if tab.evaluate("VT.page.message"):
        run.fail(f"{what}: the page says {tab.evaluate('VT.page.message')!r}")
    shots = [tab.evaluate(HELPERS + f"; vtTest.shot(vtTest.shots[{i}])") for i in range(len(SHOT_TIMES))]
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
    if frames is None:
        run.fail(f"{what}: the star tunnel was over before its frames could be counted")
    else:
        put, painted = (1000 * frames[k] / frames["ms"] for k in ("puts", "fresh"))
        run.note(f"{what}: in the star tunnel {put:.1f} pictures a second went to the canvas, and "
                 f"{painted:.1f} a second were painted ({frames['fresh']} of the page's {frames['frames']} "
                 f"frames in {frames['ms']:.0f} ms brought a new one)")
        if put < MIN_PICTURES_PER_SECOND or painted < MIN_PAINTED_PER_SECOND:
            run.fail(f"{what}: in the star tunnel only {put:.1f} pictures a second went to the canvas "
                     f"and {painted:.1f} were painted")
    return tab
