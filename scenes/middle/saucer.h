#pragma once
#include "device/device.h"

namespace vt {

// The saucer of size s centred on (x, y): white dome, red disc, blue rim,
// black band and a row of random lights.
void drawSaucer(Device& d, float x, float y, float s);

}  // namespace vt
