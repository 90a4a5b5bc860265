"""The one place that knows how a test reads the canvas's pictures at given
show times: the page's test parameter shots=T,T,... makes it keep, read back
with getImageData, the picture its canvas held at each of those times
(VT.picture.shots); the tab then hands them over as base64."""
import urllib.parse

import support
from page_tools import HELPERS


def address(server, seed, keys, times):
    """The page playing ?seed=S&keys=... that keeps its pictures at `times` (show seconds, as --shot takes them)."""
    return server.url(urllib.parse.urlencode({"seed": seed, "keys": keys, "shots": ",".join(times)}))


def pictures(tab, times):
    """The canvas's pictures at `times`, as R, G, B rows of 640 x 480, once the show has ended."""
    kept = tab.evaluate("VT.picture.shots.length")
    if kept != len(times):
        raise AssertionError(f"the page kept {kept} pictures, not {len(times)}")
    return [support.canvas_rgb(tab.evaluate(HELPERS + f"; vtTest.shot(VT.picture.shots[{i}])")["rgba"])
            for i in range(len(times))]
