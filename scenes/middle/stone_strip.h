#pragma once
#include "device/device.h"

namespace vt {

// The band of grey stones between y 410 and 469; leaves (0,0)-(10,10) in attribute 1.
void drawStoneStrip(Device& d);

}  // namespace vt
