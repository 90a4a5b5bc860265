"""The picture on every kind of screen: at device pixel ratios 1, 1.5, 2,
2.625 and 3 at a desktop size and a phone size, the scale the page chose and,
over screenshots of a picture in which every pixel has a colour of its own,
that every picture pixel is ⌊s⌋ or ⌈s⌉ device pixels wide and high, in order,
none left out above scale 1 and no colour blended; phones held upright and
sideways, with a touch screen (screenshots to look at); and a desktop window
made phone-sized and a phone turned, the whole picture still there."""
import base64
import math

import png
from page_tools import HELPERS, check_layout, screenshot, wait_for

DESKTOP = (1920, 1080)
PHONES = ((390, 844), (360, 800))
RATIOS = (1, 1.5, 2, 2.625, 3)
# Device pixels of the picture's edge each strip of the check covers.
STRIP = 4

# Every picture pixel a colour of its own: red the low bits of its column,
# blue the low bits of its row and the high bits of its column, green the
# high bits of its row and one more, so that black is none of them; drawn by
# the page's own drawing, as a picture of the show would be.
PATTERN = r"""
(() => {
  const s = VT.picture.source;
  for (let y = 0; y < 480; y++)
    for (let x = 0; x < 640; x++)
      s[y * 640 + x] = (0xff << 24 | ((y & 63) | (x >> 8) << 6) << 16 | (0x80 | y >> 6) << 8 | (x & 255)) >>> 0;
  VT.picture.draw(VT.picture.wholeRows, {left: 0, top: 0, right: 640, bottom: 480});
  return true;
})()
"""


def pattern_pixel(rgb):
    """The picture pixel (x, y) a colour of the pattern stands for, or None."""
    r, g, b = rgb
    if g & 0xf8 != 0x80:
        return None
    x, y = r | (b >> 6) << 8, (b & 63) | (g & 7) << 6
    return (x, y) if x < 640 and y < 480 else None


def emulate(tab, width, height, ratio, mobile, touch=False):
    params = {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile}
    if mobile:
        params["screenOrientation"] = ({"type": "portraitPrimary", "angle": 0} if height > width
                                       else {"type": "landscapePrimary", "angle": 90})
    tab.send("Emulation.setDeviceMetricsOverride", params)
    tab.send("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})


def settle(tab, width, height, ratio):
    wait_for(tab, f"innerWidth === {width} && innerHeight === {height} && devicePixelRatio === {ratio}", 10,
             f"the page at {width} x {height}, ratio {ratio}")
    # A frame for the resize to be laid out and painted.
    tab.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))")


def whole_step(ratio):
    """The fewest CSS pixels that make a whole number of device pixels."""
    return next(k for k in range(1, 65) if abs(k * ratio - round(k * ratio)) < 1e-9)


def strip(tab, ratio, x, y, w, h):
    """A screenshot of device pixels x, y, w x h (the page at `ratio`), as a
    function of x, y from there. The clip is asked for from a CSS pixel that
    is a whole device pixel, so that where it starts is known exactly."""
    step = whole_step(ratio)
    cx, cy = (v / ratio // step * step for v in (x, y))
    ox, oy = round(cx * ratio), round(cy * ratio)
    cw, ch = (x + w - ox) / ratio, (y + h - oy) / ratio
    clip = {"x": cx, "y": cy, "width": math.ceil(cw / step) * step, "height": math.ceil(ch / step) * step, "scale": 1}
    shot = png.read(base64.b64decode(tab.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]))
    if shot.width < x + w - ox or shot.height < y + h - oy:
        raise AssertionError(f"a screenshot of {clip} came as {shot.width} x {shot.height}")
    return lambda px, py: shot.pixel(px + x - ox, py + y - oy)


def runs(pixels, axis):
    """The picture pixels a line of device pixels shows, as [index, count]
    runs along `axis` (0: x, 1: y), and the first pixel that is no pattern
    colour (blended, or not the picture), if any."""
    out = []
    for i, rgb in enumerate(pixels):
        p = pattern_pixel(rgb)
        if p is None:
            return out, (i, rgb)
        if out and out[-1][0] == p[axis]:
            out[-1][1] += 1
        else:
            out.append([p[axis], 1])
    return out, None


def check_line(what, pixels, axis, count, scale):
    """The device pixels along one edge of the picture show its `count`
    pixels in order, each ⌊scale⌋ or ⌈scale⌉ of them wide; a scale below 1
    may leave pixels out."""
    line, bad = runs(pixels, axis)
    if bad:
        return f"{what}: device pixel {bad[0]} is {bad[1]}, no colour of the picture (blended?)"
    low, high = math.floor(scale), math.ceil(scale)
    previous = -1
    for index, width in line:
        if index <= previous or (scale >= 1 and index != previous + 1):
            return f"{what}: picture pixel {index} follows {previous}"
        if not max(low, 1) <= width <= high:
            return f"{what}: picture pixel {index} is {width} device pixels, not {low} or {high}"
        previous = index
    if scale >= 1 and previous != count - 1:
        return f"{what}: the last picture pixel shown is {previous}, not {count - 1}"
    return None


def check_pixels(run, tab, what, ratio):
    """The pattern on the canvas, and strips of the screenshot along the
    picture's top edge and its left edge checked pixel by pixel."""
    left, top, scale = check_layout(run, tab, what)
    width, height = tab.evaluate("[VT.picture.device.width, VT.picture.device.height]")
    tab.evaluate(PATTERN)
    tab.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))")
    across = strip(tab, ratio, left, top, width, STRIP)
    down = strip(tab, ratio, left, top, STRIP, height)
    problems = []
    for row in range(STRIP):
        problems.append(check_line(f"{what}, device row {row}", [across(x, row) for x in range(width)], 0, 640,
                                   scale))
    for column in range(STRIP):
        problems.append(check_line(f"{what}, device column {column}", [down(column, y) for y in range(height)],
                                   1, 480, scale))
    problems = [p for p in problems if p]
    for p in problems[:2]:
        run.fail(p)
    return scale, width, height, not problems


def dpr_table(run, browser, server):
    """Every ratio at a desktop size and at a phone's, one tab loading the page
    again at each (an emulated ratio tells a page nothing when it changes)."""
    tab = browser.open("about:blank")
    rows = []
    for (width, height), mobile in ((DESKTOP, False), (PHONES[0], True)):
        for ratio in RATIOS:
            emulate(tab, width, height, ratio, mobile)
            tab.send("Page.navigate", {"url": server.url("seed=5")})
            wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 20,
                     "the page for the ratios")
            # The overlay would dim the pattern: taken away without starting the show.
            tab.evaluate("document.getElementById('start').hidden = true")
            settle(tab, width, height, ratio)
            what = f"{width} x {height} at ratio {ratio}"
            scale, w, h, sharp = check_pixels(run, tab, what, ratio)
            rows.append(f"{width} x {height} CSS px, ratio {ratio}: scale {scale:g}, picture {w} x {h} device px, "
                        f"{'every pixel ' + str(math.floor(scale)) + ' or ' + str(math.ceil(scale)) if sharp else 'NOT sharp'}")
    run.note("scales: " + "; ".join(rows))
    return tab


def phone(run, browser, server, size, name):
    """A phone with a touch screen at ratio 3, upright, then sideways, then
    upright again, the show playing: the whole picture in view each time, at
    the scale it should have, and the touch buttons there."""
    tab = browser.open("about:blank")
    width, height = size
    emulate(tab, width, height, 3, True, touch=True)
    tab.send("Page.navigate", {"url": server.url("seed=5&keys=1:a+3:a")})
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 20,
             f"{name}: the first picture")
    tab.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": width / 2, "y": height / 2}]})
    tab.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    wait_for(tab, "document.body.dataset.phase === 'star-tunnel'", 20, f"{name}: the tap starts the show")
    for w, h, turn in ((width, height, "upright"), (height, width, "sideways"), (width, height, "upright again")):
        emulate(tab, w, h, 3, True, touch=True)
        settle(tab, w, h, 3)
        check_layout(run, tab, f"{name} {turn}")
        visible = tab.evaluate(HELPERS + "; (() => { const r = vtTest.rect('screen'); return r[0] >= 0 && r[1] >= 0 "
                               "&& r[0] + r[2] <= visualViewport.width + 0.01 && r[1] + r[3] <= visualViewport.height "
                               "+ 0.01; })()")
        if not visible:
            run.fail(f"{name} {turn}: the picture is not whole in the visible area")
        if tab.evaluate("document.getElementById('question').hidden"):
            run.fail(f"{name} {turn}: no \"?\" button on a touch screen")
        screenshot(run, tab, f"{name}-{turn.replace(' ', '-')}")
    return tab


def resized_desktop(run, browser, server):
    """A desktop window made as small as a phone, then large again: the
    picture is there, whole, and is the one it was."""
    tab = browser.open(server.url("seed=5&keys=1:a+2:Escape"))
    wait_for(tab, "typeof VT !== 'undefined' && VT.page.state === 'playing' && VT.picture.shownCount > 0", 20,
             "the resized desktop's first picture")
    tab.click(960, 500)
    wait_for(tab, "document.body.dataset.phase === 'night-flight'", 20, "the resized desktop's show")
    for width, height in ((1920, 1080), (360, 640), (1280, 800)):
        emulate(tab, width, height, 1, False)
        settle(tab, width, height, 1)
        check_layout(run, tab, f"a desktop window of {width} x {height}")
        lit = tab.evaluate("(() => { const p = VT.picture.capture().pixels; let n = 0; "
                           "for (let i = 0; i < p.length; i += 4) n += p[i] | p[i + 1] | p[i + 2] ? 1 : 0; return n; })()")
        if lit < 1000:
            run.fail(f"a desktop window of {width} x {height}: the canvas is black ({lit} pixels lit)")
    screenshot(run, tab, "resized-desktop")
    return tab
