"""The one place that knows how a test reads the canvas's pictures at given
show times. The page has no hook for it: before the show starts, the test
wraps the page's VT.picture.show (through the browser's own script access,
DevTools or WebDriver BiDi) so that the picture the canvas held at each of
those times is read back, as a new picture is about to replace it and when
the show ends (vtTest.watchShots in page_tools.HELPERS); the tab then hands
them over as base64."""
import urllib.parse

import support
from page_tools import HELPERS


def address(server, seed, keys):
    """The page playing ?seed=S&keys=..."""
    return server.url(urllib.parse.urlencode({"seed": seed, "keys": keys}))


def watch(tab, times):
    """From now on, the canvas's pictures at `times` (show seconds, as --shot takes them) are kept."""
    tab.evaluate(HELPERS + f"; vtTest.watchShots([{','.join(str(support.nanos(t)) for t in times)}])")


def pictures(tab, times):
    """The canvas's pictures at `times`, as R, G, B rows of 640 x 480, once the show has ended."""
    kept = tab.evaluate("vtTest.shots.length")
    if kept != len(times):
        raise AssertionError(f"the page kept {kept} pictures, not {len(times)}")
    return [support.canvas_rgb(tab.evaluate(HELPERS + f"; vtTest.shot(vtTest.shots[{i}])")["rgba"])
            for i in range(len(times))]
