/*
 * Picks a limited-range triple for each palette colour that holds up under both ways players
 * decode it. Two decoders model those players, and a search around the plainly rounded triple
 * scores each candidate by running it through both. The palette lookup keeps the chosen triples
 * between calls and searches only for colours the previous palette lacked.
 */
#include "output/video_colours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace vt {

namespace {

constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1.0 - kKr - kKb;

std::uint8_t level(long v) { return static_cast<std::uint8_t>(std::clamp(v, 0L, 255L)); }
std::uint8_t level(double v) { return level(std::lround(v)); }

// How far from the rounded triple the search goes: far enough for every
// colour of a 6-bit palette to reach its best (the blue needs 2 of luma and
// 3 of blue difference).
constexpr int kLumaReach = 5, kChromaReach = 7;

}  // namespace

Rgb8 exactBt709(YCbCr c) {
    const double y = (c.y - 16) / 219.0, pb = (c.cb - 128) / 224.0, pr = (c.cr - 128) / 224.0;
    const double r = y + 2.0 * (1.0 - kKr) * pr, b = y + 2.0 * (1.0 - kKb) * pb;
    // Luma is the weighted sum of the three channels, so green is what remains once red and blue
    // are known.
    const double g = (y - kKr * r - kKb * b) / kKg;
    return {level(255.0 * r), level(255.0 * g), level(255.0 * b)};
}

Rgb8 fixedPointBt709(YCbCr c) {
    // libyuv's constants for limited-range BT.709 (its "H709"), in 64ths.
    constexpr int ub = 128, ug = 14, vg = 34, vr = 115, yg = 18997, yb = -1160;
    // Each offset folds the 128 bias of the chroma samples and the luma offset into one constant.
    // Black (y 16) gives 1191 - 1160 = 31, which shifts to 0; white (y 235) gives 17506 - 1160 =
    // 16346, which shifts to 255.
    constexpr int bb = ub * 128 - yb, bg = ug * 128 + vg * 128 + yb, br = vr * 128 - yb;
    const int y = static_cast<int>((static_cast<unsigned>(c.y) * 0x0101u * yg) >> 16);
    return {level(static_cast<long>((y + c.cr * vr - br) >> 6)),
            level(static_cast<long>((y - (c.cb * ug + c.cr * vg) + bg) >> 6)),
            level(static_cast<long>((y + c.cb * ub - bb) >> 6))};
}

int channelDistance(Rgb8 a, Rgb8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

YCbCr limitedRangeColour(Rgb8 colour, int budget) {
    const double r = colour.r / 255.0, g = colour.g / 255.0, b = colour.b / 255.0;
    const double luma = kKr * r + kKg * g + kKb * b;
    // Blue (0, 0, 170) rounds to (27, 203, 121), which the fixed-point decoder shows with a blue
    // of 163.
    const int y0 = static_cast<int>(std::lround(16.0 + 219.0 * luma));
    const int cb0 = static_cast<int>(std::lround(128.0 + 224.0 * (b - luma) / (2.0 * (1.0 - kKb))));
    const int cr0 = static_cast<int>(std::lround(128.0 + 224.0 * (r - luma) / (2.0 * (1.0 - kKr))));
    // Ordered by: over the budget, exact error, fixed-point error, distance
    // from the rounded triple.
    std::tuple<int, int, int, int> best{1 << 30, 0, 0, 0};
    YCbCr chosen;
    // 0 and 255 are reserved codes in 8-bit video, so candidates stay within 1 to 254.
    for (int y = std::max(1, y0 - kLumaReach); y <= std::min(254, y0 + kLumaReach); ++y) {
        for (int cb = std::max(1, cb0 - kChromaReach); cb <= std::min(254, cb0 + kChromaReach); ++cb) {
            for (int cr = std::max(1, cr0 - kChromaReach); cr <= std::min(254, cr0 + kChromaReach); ++cr) {
                const YCbCr c{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(cb), static_cast<std::uint8_t>(cr)};
                const int fixed = channelDistance(fixedPointBt709(c), colour);
                // Candidates within the budget tie at 0 in the first place, which leaves the exact
                // error to decide among them.
                const std::tuple<int, int, int, int> rank{std::max(fixed - budget, 0), channelDistance(exactBt709(c), colour),
                                                          fixed, std::abs(y - y0) + std::abs(cb - cb0) + std::abs(cr - cr0)};
                if (rank < best) {
                    best = rank;
                    chosen = c;
                }
            }
        }
    }
    return chosen;
}

const std::array<YCbCr, 16>& VideoColours::of(const Palette& palette) {
    if (any_ && palette == palette_) return colours_;
    // A copy, because colours_ is overwritten in place while later entries still look up old
    // triples, perhaps at another index.
    const std::array<YCbCr, 16> last = colours_;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        // A colour the last palette had keeps its triple.
        const Rgb6 c = palette[i];
        bool kept = false;
        for (std::size_t j = 0; any_ && j < colours_.size() && !kept; ++j) {
            if (palette_[j] == c) {
                colours_[i] = last[j];
                kept = true;
            }
        }
        if (!kept) colours_[i] = limitedRangeColour({to8Bit(c.r), to8Bit(c.g), to8Bit(c.b)}, budget_);
    }
    palette_ = palette;
    any_ = true;
    return colours_;
}

}  // namespace vt
