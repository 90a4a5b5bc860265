#pragma once
// The screen as a video picture, each show pixel an s x s block: Y'CbCr
// 4:2:0 in limited-range BT.709 (output/video_colours.h) for the videos to
// share, or the palette's RGB as it is for the lossless ones. At scale 2
// every chroma sample covers exactly one show pixel, so no colour bleeds
// into its neighbours.
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/screen.h"
#include "output/video_colours.h"

namespace vt {

enum class PictureLayout {
    Yuv420,      // planes Y', Cb, Cr; chroma half as wide and high
    PlanarGbr,   // planes G, B, R
    PackedBgr0,  // one plane of B, G, R, 0 for each pixel
};

// Where one picture goes: up to three planes with their line strides.
struct PicturePlanes {
    std::array<std::uint8_t*, 3> data{};
    std::array<std::ptrdiff_t, 3> stride{};
};

// Fills planes of (640 s) x (480 s) pixels, s = `scale` (1..3), in
// `layout`. For Y'CbCr the colours are `colours`; where a chroma sample
// covers show pixels of different colours it is their mean, rounded.
void fillVideoPicture(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette,
                      const std::array<YCbCr, 16>& colours, int scale, PictureLayout layout, const PicturePlanes& out);

}  // namespace vt
