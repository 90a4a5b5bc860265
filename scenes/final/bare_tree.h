#pragma once
#include "device/device.h"

namespace vt {

void drawBareTree(Device& d);

}  // namespace vt
