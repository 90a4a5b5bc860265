// Circles, ellipses and arcs by the midpoint rule, and the run-based flood fill.
#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>

#include "device/device.h"
#include "device/ellipse_geometry.h"
#include "device/raster_rules.h"

namespace vt {

using raster::attributeOf;
using raster::attributeOrText;
using raster::onScreen;

namespace {
constexpr float kTwoPi = 6.2831855f;  // 2 pi as a single
}  // namespace

void Device::drawEllipse(float cx, float cy, float radius, int colour, std::optional<float> start,
                         std::optional<float> end, std::optional<float> aspect) {
    requireOpen();
    // NaN radius or angles count as out of range too: they have no pixel meaning
    // and converting them to integers would be undefined.
    if (!(radius >= 0.0f)) illegalFunctionCall();
    if (!(radius < 32767.5f)) throw FatalError(kOverflow);  // 32767.5 rounds to 32768
    if (colour < -1) illegalFunctionCall();
    if (start && !(std::fabs(*start) <= kTwoPi)) illegalFunctionCall();
    if (end && !(std::fabs(*end) <= kTwoPi)) illegalFunctionCall();

    const int ccx = roundCoordinate(cx), ccy = roundCoordinate(cy);
    screen_.graphicsX = ccx;
    screen_.graphicsY = ccy;
    const auto attr = attributeOrText(colour, screen_.textColour);

    const int r = static_cast<int>(std::nearbyint(radius));
    const int r45 = eighthLength(r);
    const AspectFactor factor = aspectFactor(aspect);
    const int f = factor.f;
    const bool onX = factor.onX;
    const auto scaled = [f](int v) { return (f * v + 128) >> 8; };  // v >= 0: floor((f v + 128) / 256)

    const bool selectAll = !start && !end;
    const int ps = start ? anglePosition(std::fabs(*start), r, r45) : 0;
    const int pe = end ? anglePosition(std::fabs(*end), r, r45) : 65535;
    const bool joinStart = start && *start < 0.0f;
    const bool joinEnd = end && *end < 0.0f;
    bool startJoined = false, endJoined = false;

    std::uint8_t* pixels = screen_.pixels.data();
    const auto emit = [&](int ox, int oy, int p) {
        const int px = ccx + ox, py = ccy + oy;
        if (!selectAll) {
            const bool selected = pe >= ps ? (p >= ps && p <= pe) : (p >= ps || p <= pe);
            if (!selected) return;
            // A negative angle joins that end to the centre: its first point
            // becomes a line, later points at the same position are dropped.
            bool joinPoint = false;
            if (joinStart && p == ps) {
                if (!startJoined) plotLine(px, py, ccx, ccy, attr);
                startJoined = true;
                joinPoint = true;
            }
            if (joinEnd && p == pe) {
                if (!endJoined) plotLine(px, py, ccx, ccy, attr);
                endJoined = true;
                joinPoint = true;
            }
            if (joinPoint) return;
        }
        if (onScreen(px, py)) pixels[static_cast<std::size_t>(py * kScreenWidth + px)] = attr;
    };

    int a = 0, b = r, d = 1 - r;
    for (;;) {
        const int aX = onX ? scaled(a) : a, bX = onX ? scaled(b) : b;
        const int aY = onX ? a : scaled(a), bY = onX ? b : scaled(b);
        emit(bX, -aY, a);
        emit(-aX, -bY, 2 * r45 + a);
        emit(-bX, aY, 4 * r45 + a);
        emit(aX, bY, 6 * r45 + a);
        emit(aX, -bY, 2 * r45 - a);
        emit(-bX, -aY, 4 * r45 - a);
        emit(-aX, bY, 6 * r45 - a);
        emit(bX, aY, 8 * r45 - a);
        if (a >= b) break;
        if (d < 0) {
            d += 2 * a + 3;
        } else {
            d += 2 * (a - b) + 5;
            --b;
        }
        ++a;
    }
    ++screen_.changes;
}

void Device::floodFill(float x, float y, int paint, int border) {
    requireOpen();
    const int sx = roundCoordinate(x), sy = roundCoordinate(y);
    screen_.graphicsX = sx;
    screen_.graphicsY = sy;
    if (!onScreen(sx, sy)) return;

    const auto pa = attributeOrText(paint, screen_.textColour);
    const std::uint8_t ba = border == -1 ? pa : attributeOf(border);
    // The show only fills with border = paint, where a painted pixel is a
    // bound. With another border, painted pixels must still stop the fill
    // (else it would never end), so pixels of the paint attribute bound the
    // region as well.
    const bool single = ba == pa;
    const auto open = [pa, ba](std::uint8_t v) { return v != pa && v != ba; };

    std::uint8_t* pixels = screen_.pixels.data();
    const auto row = [pixels](int yy) { return pixels + static_cast<std::size_t>(yy) * kScreenWidth; };
    if (!open(row(sy)[sx])) return;

    // Paints the run through (x0, yy), which is open, and returns its ends.
    const auto paintRun = [&](int yy, int x0, int& left, int& right) {
        std::uint8_t* line = row(yy);
        int l = x0;
        while (l > 0 && open(line[l - 1])) --l;
        int rr = x0;
        if (single) {
            const void* stop = std::memchr(line + x0 + 1, pa, static_cast<std::size_t>(kScreenWidth - 1 - x0));
            rr = stop ? static_cast<int>(static_cast<const std::uint8_t*>(stop) - line) - 1 : kScreenWidth - 1;
        } else {
            while (rr < kScreenWidth - 1 && open(line[rr + 1])) ++rr;
        }
        std::memset(line + l, pa, static_cast<std::size_t>(rr - l + 1));
        left = l;
        right = rr;
    };

    // First-in first-out ring of painted runs whose neighbour rows are still
    // to be searched. A run is painted when it is found, so none is queued twice.
    const std::size_t capacity = floodRuns_.size();
    std::size_t head = 0, count = 0;
    const auto push = [&](const Run& run) {
        if (count == capacity) throw FatalError(kOutOfMemory);
        std::size_t tail = head + count;
        if (tail >= capacity) tail -= capacity;
        floodRuns_[tail] = run;
        ++count;
    };
    const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };

    // Searches row yy from x = from to x = to for open pixels; each new run
    // found is painted and queued to search on in direction dir. With
    // `held`, a first run found is not queued but left there, unless another
    // follows it.
    const auto searchRow = [&](int yy, int from, int to, int dir, int parentLeft, int parentRight,
                               std::optional<Run>* held) {
        if (yy < 0 || yy >= kScreenHeight || from > to) return;
        const std::uint8_t* line = row(yy);
        int xx = from;
        while (xx <= to) {
            if (!open(line[xx])) {
                ++xx;
                continue;
            }
            int l = 0, rr = 0;
            paintRun(yy, xx, l, rr);
            const Run found{s16(yy), s16(l), s16(rr), s16(parentLeft), s16(parentRight), static_cast<std::int8_t>(dir)};
            if (held && !*held) {
                *held = found;
            } else {
                if (held) {
                    push(**held);
                    held->reset();
                    held = nullptr;
                }
                push(found);
            }
            xx = rr + 2;  // rr + 1 is a bound
        }
    };

    int l = 0, rr = 0;
    paintRun(sy, sx, l, rr);
    // The seed run has no parent: both neighbour rows are searched in full
    // (an empty parent range right of the run).
    push(Run{s16(sy), s16(l), s16(rr), s16(rr + 1), s16(rr), 1});
    while (count > 0) {
        Run run = floodRuns_[head];
        if (++head == capacity) head = 0;
        --count;
        for (;;) {
            const int left = run.left, right = run.right, dir = run.dir;
            // Under a run with its parent's ends there is nothing to search
            // back; where the next row's run has those ends too (bounded at
            // both, open between), as down an open area, it is painted
            // straight away and the fill goes on from it.
            if (single && run.parentLeft == left && run.parentRight == right) {
                const int ny = run.y + dir;
                if (ny >= 0 && ny < kScreenHeight) {
                    std::uint8_t* line = row(ny);
                    const auto width = static_cast<std::size_t>(right - left + 1);
                    if ((left == 0 || !open(line[left - 1])) && (right == kScreenWidth - 1 || !open(line[right + 1])) &&
                        std::memchr(line + left, pa, width) == nullptr) {
                        std::memset(line + left, pa, width);
                        run.y = s16(ny);
                        continue;
                    }
                }
            }
            // The one run found on the next row with this run's ends, as where
            // a fill goes down an open area, is taken on at once instead of
            // queued: searching back from it finds nothing.
            std::optional<Run> next;
            searchRow(run.y + dir, left, right, dir, left, right, &next);
            if (next && (next->left != left || next->right != right)) {
                push(*next);
                next.reset();
            }
            // Back towards the parent's row, only where this run reaches past
            // the parent: under the parent everything is painted already.
            searchRow(run.y - dir, left, std::min<int>(right, run.parentLeft - 1), -dir, left, right, nullptr);
            searchRow(run.y - dir, std::max<int>(left, run.parentRight + 1), right, -dir, left, right, nullptr);
            if (!next) break;
            run = *next;
        }
    }
    ++screen_.changes;
}

}  // namespace vt
