#pragma once
#include "device/device.h"

namespace vt {

// A toadstool whose cap's lower edge is centred on (x, y).
void drawToadstool(Device& d, float x, float y);

}  // namespace vt
