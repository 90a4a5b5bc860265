#pragma once
// The picture at its size on the screen, for a canvas of width x height device
// pixels: picture column x covers the device columns from ⌊x·width/640⌋ up to
// ⌊(x+1)·width/640⌋, and rows likewise, so that every picture pixel is ⌊s⌋ or
// ⌈s⌉ device pixels wide and high and none is blended. The page's script
// keeps the picture and the canvas's pixels in the show's memory and draws
// through these, where a loop of its own would cost it several times as much.
#include <cstdint>

namespace vt {

// The spans of rows top .. bottom - 1 that `rows` gives (from, to of each
// picture row, as WebPage::Changes has them), from `from` into `into`: both
// 640 x 480 words, row by row.
void copySpans(const std::uint32_t* from, std::uint32_t* into, const std::int32_t* rows, int top, int bottom);

// The same spans of `picture` (640 x 480 words) drawn into `out` (width x
// height words, row by row), each pixel over the device pixels it covers.
void drawScaled(const std::uint32_t* picture, const std::int32_t* rows, int top, int bottom, std::uint32_t* out,
                int width, int height);

}  // namespace vt
