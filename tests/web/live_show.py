"""A show played with keys sent to the page, as a viewer would: the start
overlay taken away by a key that is not the show's, "?" and the credits page,
the picture on the screen, Ctrl+S, the replay of the keys the page admitted,
"Dar karta" and full screen."""
import os
import time

import png
import support
from page_tools import (HELPERS, check_layout, check_started_late, held_until_started, page_phases, phase, screenshot,
                        wait_for)

LIVE_SEED = 77


KEYS_BY_NAME = {  # key, code, Windows key code, text
    "?": ("?", "Slash", 191, "?"), "a": ("a", "KeyA", 65, "a"), "x": ("x", "KeyX", 88, "x"),
    "Escape": ("Escape", "Escape", 27, None), "s": ("s", "KeyS", 83, "s"),
}


def live_show(run, browser, server, downloads):
    what = "live keys"
    tab = browser.open(server.url(f"seed={LIVE_SEED}"))
    browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    held_until_started(run, tab, what, lambda: tab.key(*KEYS_BY_NAME["x"][:3], text="x"), "live-overlay")
    wait_for(tab, "document.body.dataset.phase === 'title' && VT.picture.shownNs > 1e9", 20, f"{what}: the title")
    screenshot(run, tab, "live-title")
    if phase(tab) != "title":
        run.fail(f"{what}: the key that took the overlay away ended the title ({phase(tab)})")
    # The key let the page make sounds: a tone plays on the audio clock and
    # ends, and the audio rests again (suspended) until the next one.
    wait_for(tab, "VT.sound.unlocked", 5, f"{what}: the key lets the page make sounds")
    tab.evaluate("VT.sound.play(0, 440, 0.5); true")
    wait_for(tab, "VT.sound.context.state === 'running'", 0.4, f"{what}: a tone sets the audio going")
    time.sleep(1.0)
    if tab.evaluate("VT.sound.sounding.length") != 0:
        run.fail(f"{what}: a tone of 0.5 s has not ended after 1 s")
    wait_for(tab, "VT.sound.context.state === 'suspended'", 2, f"{what}: the audio rests after its tone")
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
    spare = tab.evaluate(HELPERS + "; vtTest.controls()")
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
    check_started_late(run, tab, what)
    # "Dar karta": a new show, with a new seed, at once: no overlay to take away.
    x, y, w, h = tab.evaluate(HELPERS + "; vtTest.rect('again')")
    tab.click(x + w / 2, y + h / 2)
    wait_for(tab, "VT.page.state === 'playing' && document.body.dataset.phase === 'title'", 20,
             f"{what}: \"Dar karta\" starts a new show")
    if not tab.evaluate("document.getElementById('start').hidden"):
        run.fail(f"{what}: the start overlay is back after \"Dar karta\"")
    screenshot(run, tab, "live-again")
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
