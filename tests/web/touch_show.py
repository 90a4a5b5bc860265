"""A show played on a phone's touch screen alone, as its viewer would: a tap
takes the overlay away, the "?" button ends the title with the credits page,
taps close it, start the zoom, send the saucer after the broom rider and
release the sparks, the toadstools grow, and the "Esc" button ends the final
scene; a double tap switches full screen and back and is no key. The keys the
page admitted, replayed by the headless runner, give the closing picture the
canvas shows, and the phases; the taps are the keys they should be, no more."""
import os
import re
import time

import support
from devices import emulate, settle
from page_tools import HELPERS, check_layout, check_started_late, held_until_started, page_phases, phase, screenshot, \
    wait_for

TOUCH_SEED = 91
SIZE = (390, 844)
# What the taps and buttons must have given the show, in order.
KEYS = ["?", "Space", "Space", "Space", "Space", "Escape"]
DOUBLE_TAP_MS = 300


def tap(tab, x, y):
    tab.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    tab.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def tap_button(tab, name):
    x, y, w, h = tab.evaluate(HELPERS + f"; vtTest.rect('{name}')")
    tap(tab, x + w / 2, y + h / 2)


def touch_show(run, browser, server):
    what = "touch"
    width, height = SIZE
    middle = (width / 2, height / 2)
    tab = browser.open("about:blank")
    emulate(tab, width, height, 3, True, touch=True)
    tab.send("Page.navigate", {"url": server.url(f"seed={TOUCH_SEED}")})
    held_until_started(run, tab, what, lambda: tap(tab, *middle), "touch-overlay")
    settle(tab, width, height, 3)
    wait_for(tab, "document.body.dataset.phase === 'title' && VT.picture.shownNs > 1e9", 20, f"{what}: the title")
    screenshot(run, tab, "touch-title")
    check_layout(run, tab, f"{what}, title")
    if tab.evaluate("document.getElementById('question').hidden || document.getElementById('escape').hidden"):
        run.fail(f"{what}: the \"?\" and \"Esc\" buttons are not shown on a touch screen")

    def step(act, scene, timeout=20, name=None):
        act()
        wait_for(tab, f"document.body.dataset.phase === '{scene}'", timeout, f"{what}: on to {scene}")
        time.sleep(1.0)
        if name:
            screenshot(run, tab, f"touch-{name}")

    step(lambda: tap_button(tab, "question"), "credits", name="credits")
    step(lambda: tap(tab, *middle), "star-tunnel", name="star-tunnel")
    # The zoom plays to its end, the pause follows.
    step(lambda: tap(tab, *middle), "night-flight", name="night-flight")
    # A double tap: full screen and back, and no key for the show.
    for full in (True, False):
        tap(tab, *middle)
        time.sleep(0.1)
        tap(tab, *middle)
        wait_for(tab, f"!!document.fullscreenElement === {str(full).lower()}", 10,
                 f"{what}: a double tap {'enters' if full else 'leaves'} full screen")
        time.sleep(DOUBLE_TAP_MS / 1000 + 0.2)
    if phase(tab) != "night-flight":
        run.fail(f"{what}: the double taps ended the night flight ({phase(tab)})")
    # The chase and its explosion, the final scene.
    step(lambda: tap(tab, *middle), "final-scene", name="final-scene")
    tap(tab, *middle)  # the sparks; the toadstools grow within seven seconds
    time.sleep(9)
    screenshot(run, tab, "touch-toadstools")
    tap_button(tab, "escape")
    wait_for(tab, "VT.page.state === 'ended'", 15, f"{what}: the show ends after the closing line")
    screenshot(run, tab, "touch-ended")

    script = tab.evaluate("VT.page.keyScript")
    keys = re.findall(r"^[\d.]+:(\S+)$", script, re.M)
    if keys != KEYS:
        run.fail(f"{what}: the taps and buttons gave the keys {keys}, not {KEYS}")
    keys_file = os.path.join(run.args.out, "touch-keys.txt")
    with open(keys_file, "w") as f:
        f.write(script)
    closing = tab.evaluate(HELPERS + "; vtTest.shot(VT.picture.capture())")
    at = support.seconds_text(closing["pictureNs"])
    pictures, phases = support.headless_shots(run.args.headless, [f"--keys-file={keys_file}"], [at],
                                              os.path.join(run.args.out, "headless"), "touch")
    support.check_same(f"{what}, the closing picture at {at} s, replayed", support.canvas_rgb(closing["rgba"]),
                       pictures[0], run.failures)
    if page_phases(tab) != phases:
        run.fail(f"{what}: the page's phases {page_phases(tab)} are not the replay's {phases}")
    check_started_late(run, tab, what)
    run.note(f"{what}: a show played by taps alone at {width} x {height}, ratio 3, to its closing line at {at} s, "
             f"keys {', '.join(keys)}")
    # "Dar kartą" is a button like any other for a tap.
    tap_button(tab, "again")
    wait_for(tab, "VT.page.state === 'playing' && document.body.dataset.phase === 'title'", 20,
             f"{what}: a tap on \"Dar kartą\" starts a new show")
    return tab
