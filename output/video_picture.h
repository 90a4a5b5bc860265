#pragma once
// The screen as a video picture: Y'CbCr 4:2:0 in BT.709's matrix, full range,
// each show pixel an s x s block. At scale 2 every chroma sample covers
// exactly one show pixel, so no colour bleeds into its neighbours.
//
// Full range because players convert limited-range BT.709 with too little
// precision: Chromium shows the palette's light blue 7 levels off.
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/screen.h"

namespace vt {

struct YCbCr {
    std::uint8_t y = 16, cb = 128, cr = 128;
    friend bool operator==(const YCbCr&, const YCbCr&) = default;
};

// An 8-bit sRGB colour in BT.709's matrix, every component 0..255.
YCbCr bt709FullRange(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The palette's colours as the screen shows them (to8Bit of each channel).
std::array<YCbCr, 16> videoColours(const Palette& palette);

// Where one picture goes: three planes with their line strides.
struct YuvPlanes {
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    std::ptrdiff_t yStride, cbStride, crStride;
};

// Fills planes of (640 s) x (480 s) luma and half that chroma, s = `scale`
// (1..3). Where a chroma sample covers show pixels of different colours it
// is their mean, rounded.
void fillVideoPicture(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette, int scale,
                      const YuvPlanes& out);

}  // namespace vt
