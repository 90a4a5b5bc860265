"""The start overlay's warning and its switch for a gentler explosion: seen at
a desktop size and on a phone held upright, on by itself when the system asks for reduced
motion, a click on it starts nothing, and a show started with it on shows the
pictures of the headless runner's --reduce-flashing at their show times."""
import os

import canvas_shots
import support
from page_tools import HELPERS, held_until_started, page_phases, screenshot, wait_for

SEED = 31
KEYS = "2:a 6:b 10:c 16:Escape"
# The chase, four of the bursts, each held a sixth of a second (they end at
# 12.8 s; as they are, at 11.2 s), and the final scene.
SHOT_TIMES = ("10.5", "11.3", "11.8", "12.3", "12.7", "14")
PHONE = (390, 844)


def inside(rect, width, height):
    x, y, w, h = rect
    return x >= 0 and y >= 0 and x + w <= width and y + h <= height


def check_overlay(run, tab, what, name):
    """The warning and the switch whole on the screen, one above the other."""
    width, height = tab.evaluate("[innerWidth, innerHeight]")
    warning = tab.evaluate(HELPERS + "; vtTest.rect('warning')")
    switch = tab.evaluate(HELPERS + "; vtTest.rect('gentle')")
    if not (inside(warning, width, height) and inside(switch, width, height)):
        run.fail(f"{what}: at {width} x {height} the warning {warning} or the switch {switch} is not whole on screen")
    if warning[1] + warning[3] > switch[1]:
        run.fail(f"{what}: at {width} x {height} the switch {switch} overlaps the warning {warning}")
    screenshot(run, tab, name)
    return switch


def phone_overlay(run, browser, server):
    """The page loaded on a phone held upright."""
    tab = browser.open("about:blank")
    tab.send("Emulation.setDeviceMetricsOverride", {"width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": 2,
                                                    "mobile": True})
    tab.send("Page.navigate", {"url": server.url(f"seed={SEED}")})
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 20,
             "phone: the first picture")
    check_overlay(run, tab, "phone", "overlay-phone")
    browser.send("Target.closeTarget", {"targetId": tab.target})
    return tab


def gentle_show(run, browser, server):
    phone_overlay(run, browser, server)
    what = "gentle explosion"
    tab = browser.open(canvas_shots.address(server, SEED, KEYS))
    tab.send("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})

    def start():
        wait_for(tab, "document.getElementById('reduce-flashing').checked", 10,
                 f"{what}: the switch is on when the system asks for reduced motion")
        x, y, w, h = check_overlay(run, tab, what, "overlay-desktop")
        for want in (False, True):
            tab.click(x + w / 2, y + h / 2)
            if tab.evaluate("[document.getElementById('reduce-flashing').checked, "
                            "document.getElementById('start').hidden]") != [want, False]:
                run.fail(f"{what}: a click on the switch does not turn it {'on' if want else 'off'} and leave "
                         f"the overlay")
        canvas_shots.watch(tab, SHOT_TIMES)
        tab.click(960, 500)

    held_until_started(run, tab, what, start)
    wait_for(tab, "VT.page.state === 'ended'", 60, f"{what}: the show ends")
    if "\nreduce-flashing\n" not in tab.evaluate("VT.page.keyScript"):
        run.fail(f"{what}: the page's key script does not say that flashing was reduced: "
                 f"{tab.evaluate('VT.page.keyScript')!r}")
    shots = canvas_shots.pictures(tab, SHOT_TIMES)
    pictures, phases = support.headless_shots(run.args.headless, [f"--seed={SEED}", f"--keys={KEYS}",
                                                                  "--reduce-flashing"],
                                              SHOT_TIMES, os.path.join(run.args.out, "headless"), "gentle")
    for t, shot, picture in zip(SHOT_TIMES, shots, pictures):
        support.check_same(f"{what} at {t} s", shot, picture, run.failures)
    if page_phases(tab) != phases:
        run.fail(f"{what}: the page's phases {page_phases(tab)} are not the headless runner's {phases}")
    return tab
