#pragma once
// The palette's colours as limited-range (TV) BT.709 Y'CbCr, the signalling
// every player reads alike.
//
// Players turn Y'CbCr back into RGB in one of two ways: exactly, in floating
// point (FFmpeg, graphics cards' shaders), or in libyuv's 6-bit fixed point
// (Chromium's and Firefox's software paths: what a <canvas> reads back from
// a <video> without a graphics card). libyuv holds BT.709's blue gain at 2
// instead of 2.112, so no one triple shows the palette's blue (0, 0, 170) or
// yellow (255, 255, 85) within 3 levels in both: the plain rounding is 7
// levels off in the browsers. Each colour gets the triple, near the rounded
// one, that keeps the fixed-point conversion within a budget and, within
// that, the exact conversion as near as it can.
#include <array>
#include <cstdint>

#include "device/screen.h"

namespace vt {

struct YCbCr {
    std::uint8_t y = 16, cb = 128, cr = 128;
    friend bool operator==(const YCbCr&, const YCbCr&) = default;
};

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// What the two kinds of player show for a limited-range BT.709 triple.
Rgb8 exactBt709(YCbCr c);
Rgb8 fixedPointBt709(YCbCr c);

// The largest difference of one channel.
int channelDistance(Rgb8 a, Rgb8 b);

// The triple for an 8-bit colour whose fixed-point conversion is at most
// `budget` levels off (where one is that near), the exact one as near as it
// can be then.
YCbCr limitedRangeColour(Rgb8 colour, int budget);

// The palette's colours (to8Bit of each channel) as limitedRangeColour
// chooses them, worked out again only when the palette changes.
class VideoColours {
public:
    explicit VideoColours(int budget) : budget_(budget) {}
    const std::array<YCbCr, 16>& of(const Palette& palette);

private:
    int budget_;
    bool any_ = false;
    Palette palette_{};
    std::array<YCbCr, 16> colours_{};
};

}  // namespace vt
