"""The page's test parameter of old, shots=, is no parameter of the page's:
with 2,000 of them in its address, a show takes the memory it takes without
them (the renderer's, within 10 %), each in a browser of its own."""
import time
import urllib.parse

import cdp
import processes
from page_tools import wait_for

SEED = 11
KEYS = "2:a 6:b 10:c 13:d 18:Escape"
SHOTS = 2000
MOST_MORE = 1.10
# Played this far in (show seconds), past every time in shots=.
PLAYED_SECONDS = 3.5


def renderer_memory(server, query):
    """The renderers' resident memory (bytes) with the show played PLAYED_SECONDS in."""
    browser = cdp.Browser(1920, 1080)
    try:
        tab = browser.open(server.url(query))
        wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 30,
                 "the memory check's first picture")
        tab.click(960, 500)
        wait_for(tab, f"VT.picture.shownNs > {PLAYED_SECONDS * 1e9}", 30, "the memory check's show")
        time.sleep(0.5)
        return sum(processes.resident_bytes(pid) for pid, kind in processes.kinds(browser.process.pid)
                   if kind == "renderer")
    finally:
        browser.close()


def memory(run, _browser, server):
    plain = urllib.parse.urlencode({"seed": SEED, "keys": KEYS})
    times = ",".join(f"{1 + (i % 200) / 100:g}" for i in range(SHOTS))
    with_shots = plain + "&" + urllib.parse.urlencode({"shots": times})
    alone, shots = renderer_memory(server, plain), renderer_memory(server, with_shots)
    run.note(f"memory: the renderers hold {alone / 2**20:.0f} MB after {PLAYED_SECONDS} s of the show, and "
             f"{shots / 2**20:.0f} MB with {SHOTS} entries of shots= in a {len(with_shots)}-character query "
             f"({shots / alone:.2f} times)")
    if shots > MOST_MORE * alone:
        run.fail(f"memory: {shots / 2**20:.0f} MB with shots=, {alone / 2**20:.0f} MB without")
