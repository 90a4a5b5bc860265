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
seen at a desktop and a phone size. A sixth is played on a phone's touch
screen alone (touch_show.py), a seventh with the keys of Lithuanian and
Czech keyboards (layout_keys.py). Every page comes from a server with a strict
host's policy (no inline style or script), which nothing but the manifest
may break.
Then, beside the shows or after them: the picture at every device pixel
ratio and on phones (devices.py); the page where it cannot play, with a bad
keys=, on a slow link and at an address of 1 MB (hosts.py); offline after one
visit, and after a new build (offline.py); and that shots= changes nothing
(memory.py). Also checked: the page's folder and sizes, that nothing is
fetched from elsewhere; and screenshots at a 1920 x 1080 window with the
picture whole and centred.
Said, not required, since they depend on what else the machine is doing:
the first picture's time, the frame rate of a frame-paced scene, the
renderers' CPU, and, for one scripted show in a browser of its own, the
renderer's and the GPU process's CPU together (tools/measure-page-cpu.py
measures the page's cost on a quiet machine).

Usage: browser_test.py --page DIR --headless PROGRAM --out DIR
"""
import gzip
import os
import sys
import threading
import time

import cdp
import devices
import hosts
import processes
import support
from gentle_show import gentle_show
from layout_keys import layout_keys
from live_show import live_show
from memory import memory
from offline import offline
from scripted_shows import SEEDS, scripted_show
from touch_show import touch_show

MAX_GZIPPED = 400 * 1024
PAGE_FILES = sorted(["index.html", "vantorelisas.css", "vantorelisas.js", "vantorelisas.wasm", "vantorelisas-sw.js",
                     "vantorelisas.webmanifest", "vantorelisas-32.png", "vantorelisas-180.png", "vantorelisas-192.png",
                     "vantorelisas-512.png"])


def measured_show(run, server, seed):
    """A scripted show in a browser of its own, its renderer's and GPU
    process's processor time from the click that starts it to its end."""
    browser = cdp.Browser(1920, 1080)
    browser.init_script = hosts.WATCH_POLICY
    try:
        before = {}

        def at_start():
            before.update(processes.cpu_by_kind(browser.process.pid), at=time.monotonic())

        tab = scripted_show(run, browser, server, seed, False, at_start)
        after, wall = processes.cpu_by_kind(browser.process.pid), time.monotonic() - before["at"]
        shares = {k: (after.get(k, 0) - before.get(k, 0)) / wall for k in ("renderer", "gpu")}
        run.note(f"seed {seed}, alone in its browser: renderer {100 * shares['renderer']:.1f} % and GPU process "
                 f"{100 * shares['gpu']:.1f} % of one core over its {wall:.1f} s, "
                 f"{100 * sum(shares.values()):.1f} % together")
        hosts.check_policy_kept(run, [tab])
    finally:
        browser.close()
    return tab


def close(browser, tab):
    """The tab's page gone; what it asked for stays known (Tab.requested)."""
    try:
        browser.send("Target.closeTarget", {"targetId": tab.target}, timeout=10)
    except (cdp.ProtocolError, OSError):  # gone already, or not this browser's
        pass


def check_folder(run):
    names = sorted(os.listdir(run.args.page))
    if names != PAGE_FILES:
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
    browser.init_script = hosts.WATCH_POLICY
    started = time.monotonic()
    tabs, others = [], []  # pages of the strict server's, and the others
    try:
        def together(*jobs):
            threads = [threading.Thread(target=run.guarded, args=(into, job, *args)) for into, job, *args in jobs]
            for t in threads:
                t.start()
            for t in threads:
                t.join()

        # The shows, in real time; the isolated one is in a browser of its own.
        together(*[(tabs, scripted_show, run, browser, server, seed, i == 0) for i, seed in enumerate(SEEDS)
                   if i != 1],
                 (others, measured_show, run, server, SEEDS[1]),
                 (tabs, live_show, run, browser, server, downloads),
                 (tabs, gentle_show, run, browser, server),
                 (tabs, touch_show, run, browser, server),
                 (tabs, layout_keys, run, browser, server))
        hosts.check_policy_kept(run, tabs)
        for pid, share, seconds in processes.renderer_cpu(browser.process.pid):
            run.note(f"renderer {pid}: {100 * share:.1f} % of one core over its {seconds:.1f} s")
        # Their pages, some playing a new show, go before the rest, which
        # asks less of the machine's time.
        shows = len(tabs)
        for tab in tabs + others:
            close(browser, tab)
        together((tabs, devices.dpr_table, run, browser, server),
                 (tabs, devices.phone, run, browser, server, devices.PHONES[0], "phone-390x844"),
                 (tabs, devices.phone, run, browser, server, devices.PHONES[1], "phone-360x800"),
                 (tabs, devices.resized_desktop, run, browser, server),
                 (others, hosts.cannot_play, run, browser, server, os.path.abspath(run.args.page)),
                 (tabs, hosts.bad_keys, run, browser, server),
                 (others, hosts.slow_link, run, browser, server),
                 (tabs, hosts.long_address, run, browser, server),
                 (others, offline, run, browser, server),
                 (others, memory, run, browser, server))
        hosts.check_policy_kept(run, tabs[shows:])
    finally:
        browser.close()
        server.close()
    run.check_requests(tabs, server)
    run.note(f"the browser test took {time.monotonic() - started:.0f} s")
    return run.report()


if __name__ == "__main__":
    sys.exit(main())
