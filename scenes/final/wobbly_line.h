#pragma once
#include "device/device.h"

namespace vt {

// A hand-drawn line: a chain of one-pixel segments, each point shifted by
// (sin(t)^2, cos(t)) times wobble.
void drawWobblyLine(Device& d, float x1, float y1, float x2, float y2, float colour, float wobble);

}  // namespace vt
