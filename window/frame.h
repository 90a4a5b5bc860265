#pragma once
// The picture as the window shows it: a snapshot of the screen converted to
// 32-bit pixels, and where it goes in the window.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "device/screen.h"
#include "platform/frame_snapshot.h"
#include "window/screen_rect.h"

namespace vt {

// 0xAARRGGBB of each attribute, opaque, each channel round(v * 255 / 63).
std::array<std::uint32_t, 16> argbTable(const Palette& palette);

// The whole frame through the palette into ARGB8888 rows `pitchBytes` apart.
void convertFrame(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes);


// Source rows [rowBegin, rowEnd) of the frame, through the palette, into an
// output of 32-bit pixels (0x??RRGGBB) where the picture covers r, each
// pixel scaled nearest-neighbour.
void convertRows(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes, const PictureRect& r, int rowBegin,
                 int rowEnd);

// The output rows [first, end) that source rows [rowBegin, rowEnd) cover in r.
std::pair<int, int> outputRows(const PictureRect& r, int rowBegin, int rowEnd);

// Bands [begin, end) of source rows where two frames differ; all rows when
// the palettes differ. Bands closer than a few rows are joined.
std::vector<std::pair<int, int>> changedRows(const FrameSnapshot& before, const FrameSnapshot& after);

// The bars around a picture placed at r in an output of w x h: up to four
// rectangles, none empty.
std::vector<PictureRect> borderRects(int outputWidth, int outputHeight, const PictureRect& r);

// Where the picture goes in an output of w x h pixels: the largest whole
// multiple of 640 x 480 that fits, centred; an output smaller than 640 x 480
// gets the largest 4:3 picture that fits. Black around it.
PictureRect pictureRect(int outputWidth, int outputHeight);

}  // namespace vt
