"""The page as an installed one: its manifest as the browser reads it, and
its service worker, which keeps the files of a page visited once so that a
reload with the network off (emulated off, and the server gone too) plays a
scripted show to its closing line, pixel for pixel; a new build on the
server replaces the kept files at the next visit, and is what plays offline
from then on."""
import json
import os
import shutil
import tempfile
import urllib.parse

import serve_page
import support
from page_tools import HELPERS, wait_for

SEED = 23
KEYS = "1:a 2:Escape 3:Escape 4:Escape"
TITLES = ("<title>Vantorelisas</title>", "<title>Vantorelisas, the next build</title>")
NEXT = "Vantorelisas, the next build"
ICON_SIZES = {"32x32", "180x180", "192x192", "512x512"}


def check_manifest(run, tab):
    manifest = tab.send("Page.getAppManifest")
    errors = [e["message"] for e in manifest.get("errors", [])]
    try:
        parsed = json.loads(manifest.get("data") or "{}")
    except ValueError as e:
        parsed = {}
        errors.append(str(e))
    sizes = {s for icon in parsed.get("icons", []) for s in icon.get("sizes", "").split()}
    if errors or parsed.get("name") != "Vantorelisas" or not ICON_SIZES <= sizes or parsed.get("display") != "fullscreen":
        run.fail(f"the manifest: errors {errors}, name {parsed.get('name')!r}, icons {sorted(sizes)}, "
                 f"display {parsed.get('display')!r}")
    if parsed.get("orientation") != "landscape":
        run.fail(f"the manifest prefers {parsed.get('orientation')!r}, not landscape")


def kept_files(tab):
    return tab.evaluate("(async () => { const names = await caches.keys(); const kept = []; for (const n of names) "
                        "for (const r of await (await caches.open(n)).keys()) kept.push(n + ' ' + "
                        "new URL(r.url).pathname); return kept.sort(); })()")


def load(tab, url):
    tab.send("Page.navigate", {"url": url})
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 30,
             f"the page from {url[:60]}")


def serving(folder, port=0):
    """The folder served as ./run web serves it, with the manifest allowed."""
    return support.Server(folder, serve_page.POLICY, port)


def play_offline(run, tab, what):
    tab.click(960, 500)
    wait_for(tab, "VT.page.state === 'ended'", 40, f"{what}: the show plays to its end")
    closing = tab.evaluate(HELPERS + "; vtTest.shot(VT.picture.capture())")
    at = support.seconds_text(closing["pictureNs"])
    pictures, _ = support.headless_shots(run.args.headless, [f"--seed={SEED}", f"--keys={KEYS}"], [at],
                                         os.path.join(run.args.out, "headless"), "offline")
    support.check_same(f"{what}: the closing picture at {at} s", support.canvas_rgb(closing["rgba"]), pictures[0],
                       run.failures)


def offline(run, browser, _server):
    folder = tempfile.mkdtemp(prefix="vt-page-")
    try:
        page = os.path.join(folder, "page")
        shutil.copytree(run.args.page, page)
        server = serving(page)
        port = server.port
        url = server.url(urllib.parse.urlencode({"seed": SEED, "keys": KEYS}))
        tab = browser.open("about:blank")
        load(tab, url)
        check_manifest(run, tab)
        wait_for(tab, "navigator.serviceWorker.controller !== null", 20, "the service worker takes the page")
        kept = kept_files(tab)
        if len(kept) < 10:
            run.fail(f"the service worker keeps only {kept}")

        def network(on, what):
            tab.send("Network.emulateNetworkConditions", {"offline": not on, "latency": 0, "downloadThroughput": -1,
                                                           "uploadThroughput": -1})
            if not on:
                server.close()
            load(tab, url)
            play_offline(run, tab, what)

        network(False, "offline")
        # A new build: another page and another worker on the server.
        index = os.path.join(page, "index.html")
        with open(index) as f:
            text = f.read()
        with open(index, "w") as f:
            f.write(text.replace(*TITLES))
        worker = os.path.join(page, "vantorelisas-sw.js")
        with open(worker) as f:
            text = f.read()
        with open(worker, "w") as f:
            f.write(text.replace("const version = '", "const version = 'next-"))
        server = serving(page, port)
        tab.send("Network.emulateNetworkConditions", {"offline": False, "latency": 0, "downloadThroughput": -1,
                                                       "uploadThroughput": -1})
        load(tab, url)
        if tab.evaluate("document.title") != NEXT:
            run.fail("online again, the page is not the new build's")
        wait_for(tab, "(async () => (await caches.keys()).every((n) => n.startsWith('vantorelisas-next-')))()", 20,
                 "the new build's worker keeps its files and drops the old")
        network(False, "offline after a new build")
        if tab.evaluate("document.title") != NEXT:
            run.fail("offline after a new build, the page is the old build's")
        run.note(f"offline: the service worker kept {len(kept)} files; a reload with the network off played to the "
                 f"closing line, and so did one after a new build, which had replaced them")
        tab.send("Network.emulateNetworkConditions", {"offline": False, "latency": 0, "downloadThroughput": -1,
                                                       "uploadThroughput": -1})
        return tab
    finally:
        shutil.rmtree(folder, ignore_errors=True)
