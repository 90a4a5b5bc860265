"""A show played with keys sent to the page, as a viewer would: the start
overlay taken away by a key that is not the show's, "?" and the credits page,
the picture on the screen, Ctrl+S, the replay of the keys the page admitted,
"Dar kartą" reached by Tab and pressed by Enter, and full screen by Alt+Enter
held down (once) and a double click."""
import datetime
import os
import time
import zoneinfo

import png
import support
from page_tools import (HELPERS, check_layout, check_started_late, held_until_started, page_phases, phase, screenshot,
                        wait_for)

LIVE_SEED = 77
# Far from UTC, whatever this machine's zone.
ZONE = zoneinfo.ZoneInfo("Pacific/Kiritimati")


KEYS_BY_NAME = {  # key, code, Windows key code, text
    "?": ("?", "Slash", 191, "?"), "a": ("a", "KeyA", 65, "a"), "x": ("x", "KeyX", 88, "x"),
    "Escape": ("Escape", "Escape", 27, None), "s": ("s", "KeyS", 83, "s"),
}


def live_show(run, browser, server, downloads):
    what = "live keys"
    tab = browser.open("about:blank")
    tab.send("Emulation.setTimezoneOverride", {"timezoneId": ZONE.key})
    tab.send("Page.navigate", {"url": server.url(f"seed={LIVE_SEED}")})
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
    # Ctrl+S saves the picture and is no key of the show's; the file is named
    # by the local time (a zone far from UTC), and says the picture's show time.
    saved_from = datetime.datetime.now(ZONE).replace(microsecond=0)
    tab.key("s", "KeyS", 83, modifiers=2)
    end = time.monotonic() + 10
    while time.monotonic() < end and not any(f.endswith(".png") for f in os.listdir(downloads)):
        time.sleep(0.1)
    saved = [f for f in os.listdir(downloads) if f.endswith(".png")]
    if not saved:
        run.fail(f"{what}: Ctrl+S saved no picture")
    else:
        with open(os.path.join(downloads, saved[0]), "rb") as f:
            picture = png.read(f.read())
        support.check_same(f"{what}: the picture Ctrl+S saved", support.canvas_rgb(credits["rgba"]), picture,
                           run.failures)
        if picture.texts.get("Show-Time") != support.seconds_text(credits["pictureNs"]):
            run.fail(f"{what}: the saved picture says Show-Time {picture.texts.get('Show-Time')!r}, not "
                     f"{support.seconds_text(credits['pictureNs'])!r}")
        names = [f"vantorelisas-{(saved_from + datetime.timedelta(seconds=s)).strftime('%Y%m%d-%H%M%S')}.png"
                 for s in range(0, 12)]
        if saved[0] not in names:
            run.fail(f"{what}: the saved picture is named {saved[0]!r}, not by the local time ({names[0]!r} or "
                     f"within seconds of it)")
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
        run.fail(f"{what}: no \"Dar kartą\" button when the show is over")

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
    # "Dar kartą" from the keyboard: Tab reaches it, its focus seen, and Enter
    # presses it: a new show, with a new seed, at once: no overlay to take away.
    tab.key("Tab", "Tab", 9)
    focused = tab.evaluate("[document.activeElement.id, document.activeElement.matches(':focus-visible'), "
                           "getComputedStyle(document.activeElement).outlineStyle]")
    if focused[:2] != ["again", True] or focused[2] == "none":
        run.fail(f"{what}: Tab after the show reaches {focused[0]!r} (focus seen: {focused[1]}, outline "
                 f"{focused[2]}), not \"Dar kartą\" with its focus shown")
    screenshot(run, tab, "live-again-focused")
    tab.key("Enter", "Enter", 13, text="\r")
    wait_for(tab, "VT.page.state === 'playing' && document.body.dataset.phase === 'title'", 20,
             f"{what}: Enter on \"Dar kartą\" starts a new show")
    if not tab.evaluate("document.getElementById('start').hidden"):
        run.fail(f"{what}: the start overlay is back after \"Dar kartą\"")
    screenshot(run, tab, "live-again")
    # Alt+Enter held down, its key repeating, and a double click: full screen
    # once, and back, the title going on.
    down = {"type": "keyDown", "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r",
            "modifiers": 1}
    tab.send("Input.dispatchKeyEvent", down)
    for _ in range(3):
        time.sleep(0.05)
        tab.send("Input.dispatchKeyEvent", {**down, "autoRepeat": True})
    tab.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13,
                                        "modifiers": 1})
    wait_for(tab, "!!document.fullscreenElement && innerWidth === screen.width", 10, f"{what}: Alt+Enter")
    time.sleep(1.0)
    if not tab.evaluate("!!document.fullscreenElement"):
        run.fail(f"{what}: Alt+Enter held down left full screen again at a repeat of the key")
    time.sleep(0.3)
    check_layout(run, tab, f"{what}, full screen")
    tab.click(960, 500)
    tab.click(960, 500, count=2)
    wait_for(tab, "!document.fullscreenElement", 10, f"{what}: a double click leaves full screen")
    if phase(tab) != "title":
        run.fail(f"{what}: Alt+Enter or the double click ended the title ({phase(tab)})")
    return tab
