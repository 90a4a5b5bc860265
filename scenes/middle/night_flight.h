#pragma once
// Night flight: a broom rider over a scrolling forest; a key sends the saucer.
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

void runNightFlightScene(Device& d, ShowState& s);
// Draws one fir tree; adds its random offset to y.
void drawFirTree(Device& d, float x, float& y);

}  // namespace vt
