#!/usr/bin/python3
"""The show's web page in headless Chromium, as a viewer would have it.

Every show stands still under the start overlay, its first picture shown,
until the overlay is taken away, and plays from then on. Three scripted shows
(?seed=S&keys=...), started by a click, keep the canvas's pictures at given
show times; each must equal the headless runner's --shot at those times, and
their phases must begin at the same show times. A fourth show is played with
keys sent to the page: a key that is not the show's takes the overlay away,
"?" ends the title scene with the credits page, and the keys the page
admitted, replayed by the headless runner, give the pictures the page showed.
A fifth, started with the start overlay's switch for a gentler explosion
(on by itself under an emulated prefers-reduced-motion), must show the
headless runner's --reduce-flashing pictures; the overlay with its warning is
seen at a desktop and a phone size. A sixth takes the keys of Lithuanian and
Czech keyboards.
Also checked: the page's folder and sizes, that nothing is fetched from
elsewhere, the first picture's time, the frame rate of a frame-paced scene,
the renderer's CPU, and screenshots at a 1920 x 1080 window with the picture
whole and centred.

Usage: browser_test.py --page DIR --headless PROGRAM --out DIR
"""
import gzip
import os
import sys
import threading
import time

import cdp
import processes
import support
from gentle_show import gentle_show
from layout_keys import layout_keys
from live_show import live_show
from scripted_shows import SEEDS, scripted_show

MAX_GZIPPED = 400 * 1024
MAX_CPU_SHARE = 0.15


def check_folder(run):
    names = sorted(os.listdir(run.args.page))
    if names != ["index.html", "vantorelisas.js", "vantorelisas.wasm"]:
        run.fail(f"the page's folder holds {names}")
    sizes = {}
    for name in ("vantorelisas.wasm", "vantorelisas.js"):
        with open(os.path.join(run.args.page, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), len(gzip.compress(data, 9)))
    total = sum(z for _, z in sizes.values())
    run.note("sizes: " + ", ".join(f"{n} {s} bytes ({z} gzipped)" for n, (s, z) in sizes.items()) +
             f"; {total} bytes gzipped together")
    if total > MAX_GZIPPED:
        run.fail(f"the .wasm and .js take {total} bytes gzipped, more than {MAX_GZIPPED}")


def main():
    run = support.Run.from_command_line()
    downloads = os.path.join(run.args.out, "downloads")
    os.makedirs(downloads, exist_ok=True)
    for f in os.listdir(downloads):
        os.remove(os.path.join(downloads, f))
    check_folder(run)
    server = support.Server(run.args.page)
    browser = cdp.Browser(1920, 1080)
    started = time.monotonic()
    tabs = []
    try:
        jobs = [threading.Thread(target=run.guarded, args=(tabs, scripted_show, run, browser, server, seed, i == 0))
                for i, seed in enumerate(SEEDS)]
        jobs.append(threading.Thread(target=run.guarded, args=(tabs, live_show, run, browser, server, downloads)))
        jobs.append(threading.Thread(target=run.guarded, args=(tabs, gentle_show, run, browser, server)))
        jobs.append(threading.Thread(target=run.guarded, args=(tabs, layout_keys, run, browser, server)))
        for job in jobs:
            job.start()
        for job in jobs:
            job.join()
        for pid, share, seconds in processes.renderer_cpu(browser.process.pid):
            run.note(f"renderer {pid}: {100 * share:.1f} % of one core over its {seconds:.1f} s")
            if share > MAX_CPU_SHARE:
                run.fail(f"renderer {pid} used {100 * share:.1f} % of one core")
    finally:
        browser.close()
        server.close()
    run.check_requests(tabs, server)
    run.note(f"the browser test took {time.monotonic() - started:.0f} s")
    return run.report()


if __name__ == "__main__":
    sys.exit(main())
