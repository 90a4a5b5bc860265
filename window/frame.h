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

// The source pixels `area` of the frame, through the palette, into an output
// of 32-bit pixels (0x??RRGGBB) where the picture covers r, each pixel
// scaled nearest-neighbour. Nothing else of the output is written.
void convertArea(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes, const PictureRect& r,
                 const PictureRect& area);

// The same for whole source rows [rowBegin, rowEnd).
void convertRows(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes, const PictureRect& r, int rowBegin,
                 int rowEnd);

// The output rows [first, end) that source rows [rowBegin, rowEnd) cover in r.
std::pair<int, int> outputRows(const PictureRect& r, int rowBegin, int rowEnd);

// The output pixels that the source pixels `area` cover in r (empty where
// the picture is scaled down and none of them shows).
PictureRect outputArea(const PictureRect& r, const PictureRect& area);

// Brings an output that shows `shown` (where the picture covers r) and
// `shown` itself to `frame`: converts and copies the groups of eight pixels
// of a row that differ, every pixel when the palettes differ. Returns
// rectangles of source pixels that cover all it changed, in tiles of
// kAreaTileWidth x kAreaTileRows: those side by side in a row of tiles
// joined, and one under another of the same columns joined to it; none when
// nothing differs.
inline constexpr int kAreaTileWidth = 32, kAreaTileRows = 16;
std::vector<PictureRect> convertChanges(FrameSnapshot& shown, const FrameSnapshot& frame, std::uint32_t* out,
                                        int pitchBytes, const PictureRect& r);

// The bars around a picture placed at r in an output of w x h: up to four
// rectangles, none empty.
std::vector<PictureRect> borderRects(int outputWidth, int outputHeight, const PictureRect& r);

// Where the picture goes in an output of w x h pixels: the largest whole
// multiple of 640 x 480 that fits, centred; an output smaller than 640 x 480
// gets the largest 4:3 picture that fits. Black around it.
PictureRect pictureRect(int outputWidth, int outputHeight);

}  // namespace vt
