#pragma once
// The cratered disc at eight sizes and the saucer picture, drawn and captured
// while the palette is dark.
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

// Capacity in floats of the shrink buffer: that of zoomImage1.
inline constexpr std::size_t kShrinkStoreSize = 5231;

void prepareZoomImages(Device& d, ShowState& s);
// Shrinks the picture in the rectangle to two thirds in place, anchored at
// (left, top); writes the new right and bottom edges back.
void shrinkImage(Device& d, float& left, float& right, float& top, float& bottom);
// Reads a key; Escape ends the program, any other key is dropped.
void escapePoll(Device& d);

// The smoothing pass over (100, 100)-(300, 300), in place, column by column,
// with an Escape poll per pixel (a step of prepareZoomImages).
void smoothZoomSquare(Device& d);

}  // namespace vt
