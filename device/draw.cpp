// Points, lines and boxes. Every operation clips once and then writes the
// raster directly; horizontal runs are written with memset.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "device/device.h"
#include "device/raster_rules.h"

namespace vt {

using raster::attributeOf;
using raster::attributeOrText;
using raster::onScreen;

// The sum with kMagic stays between 2^23 and 2^24, where neighbouring floats are 1 apart, so the
// addition itself rounds: 2.5 gives 2 and 3.5 gives 4. Both range tests are negated comparisons,
// so a NaN fails the first one and comes back as -32768 instead of reaching the cast.
int roundCoordinate(float v) {
    // Ties to even; values past the 16-bit range are clamped (no caller makes them).
    if (!(v > -32768.5f)) return -32768;
    if (!(v < 32767.5f)) return 32767;
    // Adding and taking away 1.5 * 2^23 rounds to a whole number, ties to
    // even, in two plain float operations (exact for |v| < 2^22); strict
    // float semantics keep the compiler from folding them.
    constexpr float kMagic = 12582912.0f;
    return static_cast<int>((v + kMagic) - kMagic);
}

namespace {

// One bit for each screen edge the point lies beyond, 0 when it is on screen. A bit set at both
// ends of a line puts the whole line past that edge, which plotLine uses to reject it.
int outcode(int x, int y) {
    int code = 0;
    if (x < 0) code |= 1;
    if (x > kScreenWidth - 1) code |= 2;
    if (y < 0) code |= 4;
    if (y > kScreenHeight - 1) code |= 8;
    return code;
}

// num / den rounded half away from zero; den != 0.
std::int64_t divideRoundAway(std::int64_t num, std::int64_t den) {
    // Works on magnitudes so that halves go outwards on both sides: 7 / 2 is (14 + 2) / 4 = 4, and
    // -7 / 2 is -4. Clipping products come near 2^31 and are doubled here, hence 64 bits.
    const bool negative = (num < 0) != (den < 0);
    const std::int64_t n = num < 0 ? -num : num;
    const std::int64_t d = den < 0 ? -den : den;
    const std::int64_t q = (2 * n + d) / (2 * d);
    return negative ? -q : q;
}

}  // namespace

void Device::setPixel(float x, float y, int colour) {
    requireOpen();
    const int ix = roundCoordinate(x), iy = roundCoordinate(y);
    // The graphics position moves even when the pixel is off screen; only a pixel really written
    // counts as a change.
    screen_.graphicsX = ix;
    screen_.graphicsY = iy;
    if (!onScreen(ix, iy)) return;
    screen_.at(ix, iy) = attributeOf(colour);
    ++screen_.changes;
}

void Device::setPixel(float x, float y) { setPixel(x, y, screen_.textColour); }

int Device::readPixel(float x, float y) const {
    requireOpen();
    const int ix = roundCoordinate(x), iy = roundCoordinate(y);
    // -1 cannot be mistaken for an attribute, since pixels are unsigned bytes.
    if (!onScreen(ix, iy)) return -1;
    return screen_.at(ix, iy);
}

void Device::drawLine(float x1, float y1, float x2, float y2, int colour) {
    requireOpen();
    const int ax = roundCoordinate(x1), ay = roundCoordinate(y1);
    const int bx = roundCoordinate(x2), by = roundCoordinate(y2);
    screen_.graphicsX = bx;
    screen_.graphicsY = by;
    plotLine(ax, ay, bx, by, attributeOrText(colour, screen_.textColour));
}

void Device::drawLineTo(float x2, float y2, int colour) {
    requireOpen();
    const int bx = roundCoordinate(x2), by = roundCoordinate(y2);
    // The old position is the start of the line, so it must be read before the new end overwrites
    // it.
    const int ax = screen_.graphicsX, ay = screen_.graphicsY;
    screen_.graphicsX = bx;
    screen_.graphicsY = by;
    plotLine(ax, ay, bx, by, attributeOrText(colour, screen_.textColour));
}

// Takes whole coordinates and a finished attribute, and leaves the graphics position alone, so
// drawEllipse can use it for its joining lines.
void Device::plotLine(int ax, int ay, int bx, int by, int attribute) {
    // Clip: move an outside end point onto the first edge its outcode names.
    std::int64_t x[2] = {ax, bx}, y[2] = {ay, by};
    for (;;) {
        const int c0 = outcode(static_cast<int>(x[0]), static_cast<int>(y[0]));
        const int c1 = outcode(static_cast<int>(x[1]), static_cast<int>(y[1]));
        if ((c0 | c1) == 0) break;
        // A rejected line returns before the change counter is touched.
        if (c0 & c1) return;
        const int i = c0 ? 0 : 1;
        const int o = 1 - i;
        const int code = c0 ? c0 : c1;
        if (code & 3) {
            const std::int64_t xe = (code & 1) ? 0 : kScreenWidth - 1;
            // The divisor is not 0: the other end is not beyond this same edge, or the test above
            // would have returned. y must be moved first, because the formula needs the old x.
            // From (-10, 0) to (10, 10), y becomes 0 + 100 / 20 = 5 at x = 0.
            y[i] = y[i] + divideRoundAway((y[o] - y[i]) * (xe - x[i]), x[o] - x[i]);
            x[i] = xe;
        } else {
            const std::int64_t ye = (code & 4) ? 0 : kScreenHeight - 1;
            x[i] = x[i] + divideRoundAway((x[o] - x[i]) * (ye - y[i]), y[o] - y[i]);
            y[i] = ye;
        }
    }
    int px = static_cast<int>(x[0]), py = static_cast<int>(y[0]);
    int qx = static_cast<int>(x[1]), qy = static_cast<int>(y[1]);
    // Drawing runs left to right, so only y needs a signed step. A vertical line is not reordered,
    // hence the min and max below.
    if (qx < px) {
        std::swap(px, qx);
        std::swap(py, qy);
    }
    const auto a = static_cast<std::uint8_t>(attribute);
    ++screen_.changes;
    const int d = qx - px;
    const int e = std::abs(qy - py);
    const int s = qy >= py ? 1 : -1;
    // A single point ends here too, as a run of length 1.
    if (e == 0) {
        std::memset(&screen_.at(px, py), a, static_cast<std::size_t>(d + 1));
        return;
    }
    if (d == 0) {
        for (int yy = std::min(py, qy); yy <= std::max(py, qy); ++yy) screen_.at(px, yy) = a;
        return;
    }
    // The minor coordinate steps as soon as the error term reaches 0.
    int xx = px, yy = py;
    if (e < d) {
        // With d = 4 and e = 1, err starts at 0, so y steps right after the first pixel: the rows
        // are 0, 1, 1, 1, 1. Both ends are plotted and y never passes qy, so no pixel needs a
        // screen test.
        int err = 4 * e - d;
        for (int n = 0; n <= d; ++n) {
            screen_.at(xx, yy) = a;
            if (err >= 0) {
                err += 4 * (e - d);
                yy += s;
            } else {
                err += 4 * e;
            }
            ++xx;
        }
    } else {
        // The same with the axes exchanged. An exact diagonal comes here: err stays at 3 * d, so x
        // steps on every row.
        int err = 4 * d - e;
        for (int n = 0; n <= e; ++n) {
            screen_.at(xx, yy) = a;
            if (err >= 0) {
                err += 4 * (d - e);
                ++xx;
            } else {
                err += 4 * d;
            }
            yy += s;
        }
    }
}

void Device::fillBox(float x1, float y1, float x2, float y2, int colour) {
    requireOpen();
    const int ax = roundCoordinate(x1), ay = roundCoordinate(y1);
    const int bx = roundCoordinate(x2), by = roundCoordinate(y2);
    screen_.graphicsX = bx;
    screen_.graphicsY = by;
    const int left = std::min(ax, bx), right = std::max(ax, bx);
    const int top = std::min(ay, by), bottom = std::max(ay, by);
    // Without this test a box wholly off screen would clamp to r < l or b < t, and the memset
    // length would go wrong.
    if (right < 0 || left > kScreenWidth - 1 || bottom < 0 || top > kScreenHeight - 1) return;
    const int l = std::max(left, 0), r = std::min(right, kScreenWidth - 1);
    const int t = std::max(top, 0), b = std::min(bottom, kScreenHeight - 1);
    const auto a = attributeOrText(colour, screen_.textColour);
    // Rows lie end to end in the raster, so a box of full width is one unbroken run of bytes.
    if (l == 0 && r == kScreenWidth - 1) {
        std::memset(&screen_.at(0, t), a, static_cast<std::size_t>(kScreenWidth) * static_cast<std::size_t>(b - t + 1));
    } else {
        for (int yy = t; yy <= b; ++yy) std::memset(&screen_.at(l, yy), a, static_cast<std::size_t>(r - l + 1));
    }
    ++screen_.changes;
}

}  // namespace vt
