"""The page where it cannot play or plays under hard conditions: opened as a
file, or from a host whose policy forbids WebAssembly, the overlay goes and
one line in Lithuanian says why and what to do; a bad keys= of 100 KB is
named in one line of at most 120 characters, clear of the buttons; on a slow
link the overlay says the show is loading, and a click given meanwhile starts
the show once it has loaded; an address of 1 MB reaches the page; and the
strict host's policy is kept: nothing refused but the manifest, which that
policy does not name."""
import time
import urllib.parse

import cdp
import support
from page_tools import HELPERS, screenshot, wait_for

LONGEST_MESSAGE = 120
NO_WASM_POLICY = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
                  "connect-src 'self'")
# The page's files at this many bytes a second take some seconds to arrive.
SLOW_BYTES_PER_SECOND = 100_000
LONG_ADDRESS = 1_000_000

# Every refusal of the host's policy, from the page's first script on.
WATCH_POLICY = ("window.vtRefused = []; addEventListener('securitypolicyviolation', "
                "(e) => vtRefused.push(e.effectiveDirective + ' ' + e.blockedURI));")


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_message(run, tab, what, starts):
    """One line, at most LONGEST_MESSAGE characters, starting with `starts`,
    seen, above the picture's middle and under no button."""
    text, lines, hidden = tab.evaluate(
        "(() => { const m = document.getElementById('message'); const style = getComputedStyle(m); "
        "return [m.textContent, Math.round(m.getBoundingClientRect().height / parseFloat(style.lineHeight)), "
        "m.hidden]; })()")
    if hidden or not text.startswith(starts):
        run.fail(f"{what}: the message is {'hidden' if hidden else repr(text[:200])}, not one starting {starts!r}")
        return text
    if len(text) > LONGEST_MESSAGE or "\n" in text or lines != 1:
        run.fail(f"{what}: the message takes {len(text)} characters in {lines} lines: {text[:200]!r}")
    message = tab.evaluate(HELPERS + "; vtTest.rect('message')")
    for button in tab.evaluate(HELPERS + "; Array.from(document.querySelectorAll('button')).filter((b) => "
                               "!b.closest('[hidden]')).map((b) => vtTest.rect(b.id))"):
        if overlaps(message, button):
            run.fail(f"{what}: the message {message} is under a button {button}")
    return text


def cannot_play(run, browser, server, page_folder):
    """As a file, and from a host that does not allow WebAssembly."""
    no_wasm = support.Server(page_folder, NO_WASM_POLICY)
    tabs = []
    try:
        for what, url, starts in (
                ("opened as a file", f"file://{page_folder}/index.html", "Pasirodymas negali groti iš failo"),
                ("no WebAssembly allowed", no_wasm.url("seed=3"), "Pasirodymas negali groti: naršyklė ar svetainės")):
            tab = browser.open(url)
            tabs.append(tab)
            wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'failed'", 20, f"{what}: the page gives up")
            if not tab.evaluate("document.getElementById('start').hidden"):
                run.fail(f"{what}: the start overlay stays")
            run.note(f"{what}: the page says {check_message(run, tab, what, starts)!r}")
            screenshot(run, tab, "cannot-play-" + what.split()[0])
    finally:
        no_wasm.close()
    return tabs[-1]


def bad_keys(run, browser, server):
    what = "a bad keys= of 100 KB"
    keys = "1:a 2:nosuchkey " + "x" * 100_000
    tab = browser.open(server.url(urllib.parse.urlencode({"seed": 3, "keys": keys})))
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'ended'", 20, f"{what}: the page says so")
    text = check_message(run, tab, what, "Adreso parametro keys įrašas „2:nosuchkey“ netinka")
    run.note(f"{what}: the page says {text!r}")
    screenshot(run, tab, "bad-keys")
    return tab


def slow_link(run, browser, _server):
    """The page over a slow link: "Įkeliama…" until the show can start; a
    click meanwhile starts it as soon as it can, with no second click. From
    a server of its own: another address is another site, which no service
    worker answers for (a worker's fetches are not slowed)."""
    what = "a slow link"
    server = support.Server(run.args.page)
    try:
        return slowly(run, browser, server, what)
    finally:
        server.close()


def slowly(run, browser, server, what):
    tab = browser.open("about:blank")
    tab.send("Network.emulateNetworkConditions", {"offline": False, "latency": 20,
                                                   "downloadThroughput": SLOW_BYTES_PER_SECOND,
                                                   "uploadThroughput": SLOW_BYTES_PER_SECOND})
    tab.send("Page.navigate", {"url": server.url("seed=3&keys=2:a")})
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'loading'", 20, f"{what}: the page's script")
    text = tab.evaluate("document.getElementById('start-text').textContent")
    if text != "Įkeliama…":
        run.fail(f"{what}: while the show loads the overlay says {text!r}")
    screenshot(run, tab, "slow-link-loading")
    tab.click(960, 500)
    clicked = time.monotonic()
    if tab.evaluate("VT.page.state") != "loading":
        run.fail(f"{what}: the show had loaded before the click; a slower link is needed for this check")
    wait_for(tab, "VT.page.state === 'playing' && document.getElementById('start').hidden", 60,
             f"{what}: the click given while loading starts the show")
    waited = time.monotonic() - clicked
    wait_for(tab, "document.body.dataset.phase === 'star-tunnel'", 20, f"{what}: the show plays on")
    run.note(f"{what} ({SLOW_BYTES_PER_SECOND} bytes a second): the show started {waited:.1f} s after the click "
             f"given while it loaded")
    tab.send("Network.emulateNetworkConditions", {"offline": False, "latency": 0, "downloadThroughput": -1,
                                                   "uploadThroughput": -1})
    return tab


def long_address(run, browser, server):
    """An address of 1 MB: its keys reach the page, which plays them; a
    parameter the page does not know is ignored."""
    what = "an address of 1 MB"
    keys = "1:a 2:Escape 3:Escape 4:Escape"
    filler = " 40:a" * ((LONG_ADDRESS - 200) // 7)
    url = server.url(urllib.parse.urlencode({"seed": 3, "keys": keys + filler, "unknown": "x"}))
    tab = browser.open(url)
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 30,
             f"{what}: the first picture")
    tab.click(960, 500)
    wait_for(tab, "VT.page.state === 'ended'", 40, f"{what}: the show plays to its end")
    phases = [name for name, _ in tab.evaluate("VT.page.phases")]
    if tab.evaluate("VT.page.message") or "closing" not in phases or "credits" in phases:
        run.fail(f"{what}: the show went {phases}, saying {tab.evaluate('VT.page.message')!r}")
    run.note(f"{what}: {len(url)} characters reached the page, which played {phases[-4:]}")
    return tab


def check_policy_kept(run, tabs):
    """Nothing refused by the strict host's policy but the manifest, which it does not allow."""
    for tab in tabs:
        try:
            said = tab.evaluate("window.vtRefused || null", timeout=10) or []
        except cdp.ProtocolError:  # a page the scenario has closed
            continue
        refused = [r for r in said if not r.startswith("manifest-src")]
        if refused:
            run.fail(f"the strict host's policy refused {refused}")
