#!/usr/bin/python3
"""Plays the browser test's scripted show (seed 11) in headless Chromium, one
tab alone in a browser of its own, and prints the processor time Chromium's
renderer and GPU process took from the key that starts the show to its end,
against the wall time. With more than one page folder (say, before and after
a change), their runs take turns, so that a machine's changing load falls on
each alike, and each gets its median.

Usage: tools/measure-page-cpu.py [PAGE_DIR...] [--runs N] [--width W --height H]
PAGE_DIR defaults to build/web (what ./run web builds).
"""
import argparse
import os
import statistics
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402
import processes  # noqa: E402
import support  # noqa: E402

KEYS = "2:a 6:b 10:c 13:d 18:Escape"


def one_show(page, width, height):
    # No policy: a page of older builds has its style inline.
    server = support.Server(page, policy=None)
    browser = cdp.Browser(width, height)
    try:
        tab = browser.open(server.url(urllib.parse.urlencode({"seed": 11, "keys": KEYS})), width, height)
        end = time.monotonic() + 30
        while not tab.evaluate("typeof VT !== 'undefined' && VT.page.state === 'playing' && "
                               "VT.picture.shownCount > 0"):
            if time.monotonic() > end:
                raise RuntimeError("no first picture")
            time.sleep(0.05)
        time.sleep(0.5)
        before, started = processes.cpu_by_kind(browser.process.pid), time.monotonic()
        # A key that is no key of the show's takes the overlay away.
        tab.key("x", "KeyX", 88, text="x")
        end = time.monotonic() + 120
        while tab.evaluate("VT.page.state") != "ended":
            if time.monotonic() > end:
                raise RuntimeError("the show has not ended in 120 s")
            time.sleep(0.2)
        after, wall = processes.cpu_by_kind(browser.process.pid), time.monotonic() - started
    finally:
        browser.close()
        server.close()
    return {kind: (after.get(kind, 0) - before.get(kind, 0)) / wall for kind in ("renderer", "gpu")}, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pages", nargs="*", default=["build/web"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--width", type=int, default=1920)
    parser.add_argument("--height", type=int, default=1080)
    args = parser.parse_args()
    rows = {page: [] for page in args.pages}
    for _ in range(args.runs):
        for page in args.pages:
            shares, wall = one_show(page, args.width, args.height)
            rows[page].append(shares)
            print(f"{page}: renderer {100 * shares['renderer']:.1f} %, GPU process {100 * shares['gpu']:.1f} %, "
                  f"together {100 * (shares['renderer'] + shares['gpu']):.1f} % of one core over {wall:.1f} s",
                  flush=True)
    for page, shares in rows.items():
        median = {k: statistics.median(r[k] for r in shares) for k in ("renderer", "gpu")}
        together = statistics.median(r["renderer"] + r["gpu"] for r in shares)
        print(f"{page}, median of {args.runs}: renderer {100 * median['renderer']:.1f} %, GPU process "
              f"{100 * median['gpu']:.1f} %, together {100 * together:.1f} %")


if __name__ == "__main__":
    main()
