#pragma once
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

// Eleven jagged bursts around (x, y), then a pause of a tenth of a second.
void runExplosion(Device& d, ShowState& s, float x, float y);
void drawBurst(Device& d, ShowState& s, float radius, float colour, float x, float y);

}  // namespace vt
