"""Keys of keyboards whose letters the display lacks, sent to the page as such
a keyboard sends them: each is a key of the show, 0 and the scan code of its
position, as in the window. A dead key goes down; the key that completes its
character counts once."""
import time

from page_tools import held_until_started, phase, screenshot, wait_for

LAYOUT_SEED = 31


def layout_keys(run, browser, server):
    what = "layout keys"
    tab = browser.open(server.url(f"seed={LAYOUT_SEED}"))
    held_until_started(run, tab, what, lambda: tab.key("x", "KeyX", 88, text="x"), "layout-overlay")
    wait_for(tab, "document.body.dataset.phase === 'title' && VT.picture.shownNs > 1e9", 20, f"{what}: the title")
    screenshot(run, tab, "layout-title")
    steps = [  # what is pressed, as key, code, Windows key code and text; the scene it leads to
        ("a Lithuanian \u0105 on the 1 key", [("\u0105", "Digit1", 49, "\u0105")], "star-tunnel"),
        ("a dead acute and E: \u00e9, on the display", [("Dead", "Equal", 187, None), ("\u00e9", "KeyE", 69, "\u00e9")],
         "night-flight"),
        ("a Czech \u0159 on the 5 key", [("\u0159", "Digit5", 53, "\u0159")], "final-scene"),
    ]
    for name, keys, scene in steps:
        before = phase(tab)
        for key, code, key_code, text in keys:
            tab.key(key, code, key_code, text=text)
        wait_for(tab, f"document.body.dataset.phase === '{scene}'", 15, f"{what}: {name} ends the {before} scene")
        if name.startswith("a Lithuanian"):
            time.sleep(0.5)
            screenshot(run, tab, "layout-after-aogonek")
    tab.key("Escape", "Escape", 27)
    wait_for(tab, "VT.page.state === 'ended'", 15, f"{what}: the show ends after the closing line")
    # The keys as the page admitted them: the dead key only went down, as a
    # modifier does, and the E that completed its character is one key.
    script = [line.split(":", 1)[1] for line in tab.evaluate("VT.page.keyScript").splitlines()
              if ":" in line and not line.startswith("#")]
    if script != ["Scan2", "Modifier", "Code130", "Scan6", "Escape"]:
        run.fail(f"{what}: the page admitted {script}, not Scan2 Modifier Code130 Scan6 Escape")
    return tab
