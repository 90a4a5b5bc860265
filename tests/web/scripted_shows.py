"""Scripted shows (?seed=S&keys=...), started by a click on the start overlay
as a viewer would: the canvas's pictures at given show times against the
headless runner's --shot at those times, the phases' show times, the show
standing still until the click and playing from it, the first picture's time,
the star tunnel's frame rate, and the closing picture on the screen with
nothing over it but the page's buttons. Chromium plays them all; another
browser plays one with the checks of play_scripted and check_played."""
import os
import time

import canvas_shots
import png
import support
from page_tools import HELPERS, check_layout, check_started_late, held_until_started, page_phases, phase, screenshot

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
# The show takes some 22 s of show time; a loaded machine's page may lag behind.
MAX_SHOW_SECONDS = 150


def play_scripted(run, tab, what, screens=None, during=None, at_start=None):
    """The show held under the overlay, a click on the middle of the page, and
    the show played to its end, with `during(phase)` called as it plays. With
    `screens`, a screenshot of the overlay, of each scene and of the end, named
    `screens`-..., and the closing picture must be on the screen, whole, with
    nothing over it but the page's buttons. `at_start()` is called just before
    the click."""
    width, height = tab.evaluate("[innerWidth, innerHeight]")

    def start():
        canvas_shots.watch(tab, SHOT_TIMES)
        if at_start:
            at_start()
        tab.click(width // 2, height // 2)

    held_until_started(run, tab, what, start, screens and f"{screens}-overlay")
    seen = set()
    end = time.monotonic() + MAX_SHOW_SECONDS
    while tab.evaluate("VT.page.state") != "ended":
        if time.monotonic() > end:
            raise AssertionError(f"{what}: the show has not ended {MAX_SHOW_SECONDS} s after the start "
                                 f"(it is in {phase(tab)!r})")
        now = phase(tab)
        if screens and now in SCENES + ("closing",) and now not in seen:
            seen.add(now)
            time.sleep(0.8)
            screenshot(run, tab, f"{screens}-{now}")
            if now == "title":
                check_layout(run, tab, f"{what}, title")
        if during:
            during(now)
        time.sleep(0.1)
    if not screens:
        return
    shot = png.read(screenshot(run, tab, f"{screens}-ended"))
    left, top, scale = check_layout(run, tab, f"{what}, ended")
    closing = tab.evaluate(HELPERS + "; vtTest.shot(VT.picture.capture())")
    spare = tab.evaluate(HELPERS + "; vtTest.controls()")
    support.check_on_screen(f"{what}, the closing picture on screen", shot, support.canvas_rgb(closing["rgba"]),
                            (left, top, scale), spare, run.failures)


def check_played(run, tab, what, seed, files):
    """A show that has ended played as the headless runner plays it: its
    pictures at SHOT_TIMES and its phases, each scene with a picture, every
    phase at its show time after the start or later, and no message. The
    headless shots are written as headless/`files`-NN.png."""
    check_started_late(run, tab, what)
    if tab.evaluate("VT.page.message"):
        run.fail(f"{what}: the page says {tab.evaluate('VT.page.message')!r}")
    shots = canvas_shots.pictures(tab, SHOT_TIMES)
    pictures, phases = support.headless_shots(run.args.headless, [f"--seed={seed}", f"--keys={KEYS}"],
                                              SHOT_TIMES, os.path.join(run.args.out, "headless"), files)
    for t, shot, picture in zip(SHOT_TIMES, shots, pictures):
        support.check_same(f"{what} at {t} s", shot, picture, run.failures)
    if page_phases(tab) != phases:
        run.fail(f"{what}: the page's phases {page_phases(tab)} are not the headless runner's {phases}")
    starts = dict((name, float(t)) for name, t in phases)
    for scene, after in zip(SCENES, SCENES[1:] + ("closing",)):
        if not any(starts.get(scene, 1e9) <= float(t) < starts.get(after, 0) for t in SHOT_TIMES):
            run.fail(f"{what}: no shot falls in the {scene} scene (phases {phases})")


def scripted_show(run, browser, server, seed, first, at_start=None):
    what = f"seed {seed}"
    tab = browser.open(canvas_shots.address(server, seed, KEYS))
    frames = None

    def count_frames(now):
        nonlocal frames
        if now == "star-tunnel" and frames is None:
            frames = tab.evaluate(HELPERS + "; vtTest.frames(2000)")

    play_scripted(run, tab, what, "scripted" if first else None, count_frames, at_start)
    check_played(run, tab, what, seed, f"seed{seed}")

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
