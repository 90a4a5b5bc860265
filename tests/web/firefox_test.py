#!/usr/bin/python3
"""The show's web page in headless Firefox (Debian's firefox-esr, driven
through WebDriver BiDi), as a viewer would have it.

A scripted show (?seed=S&keys=...) stands still under the start overlay until
a click takes it away, then plays to its closing line: the canvas's pictures at
given show times (title, star tunnel, zoom, night flight, chase, final scene,
closing line) must equal the headless runner's --shot at those times, its
phases must begin at the same show times and not before their time after the
click, and the closing picture must be on the screen whole, each pixel a sharp
square, in a 1920 x 1080 viewport. Nothing may be fetched from elsewhere.

Usage: firefox_test.py --page DIR --headless PROGRAM --out DIR
"""
import signal
import sys
import threading
import time

import bidi
import canvas_shots
import support
from scripted_shows import KEYS, SEEDS, SHOT_TIMES, check_played, play_scripted

SEED = SEEDS[0]
# Below CTest's limit, so that a browser that hangs is ended here and its
# profile removed.
MAX_SECONDS = 240


def firefox_show(run, browser, server):
    what = f"Firefox, seed {SEED}"
    tab = browser.open(canvas_shots.address(server, SEED, KEYS), 1920, 1080)
    play_scripted(run, tab, what, "firefox")
    check_played(run, tab, what, SEED, f"firefox-seed{SEED}")
    run.note(f"{what}: {browser.version}, the canvas compared with the headless runner's shots at "
             f"{', '.join(SHOT_TIMES)} s")
    return tab


def main():
    run = support.Run.from_command_line()
    # Ended from outside: the browser and its profile still go.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    server = support.Server(run.args.page)
    started = time.monotonic()
    tabs = []
    try:
        with bidi.Browser() as browser:
            def hung():
                run.fail(f"not done after {MAX_SECONDS} s: the browser is ended")
                browser.kill()

            watchdog = threading.Timer(MAX_SECONDS, hung)
            watchdog.start()
            try:
                run.guarded(tabs, firefox_show, run, browser, server)
            finally:
                watchdog.cancel()
    finally:
        server.close()
    run.check_requests(tabs, server)
    run.note(f"the Firefox test took {time.monotonic() - started:.0f} s")
    return run.report()


if __name__ == "__main__":
    sys.exit(main())
