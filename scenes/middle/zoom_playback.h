#pragma once
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

// Shows the zoom image that showIndex (-1..-8) selects at (250, 200), waits
// one clock step, and counts showIndex down.
void playZoomStep(Device& d, ShowState& s);
// Waits until the clock has moved on by more than 0.001 s.
void waitClockStep(Device& d);

}  // namespace vt
