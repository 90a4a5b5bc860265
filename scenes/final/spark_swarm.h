#pragma once
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

// Moves every spark one step; sets swarmDone to 1 when one has gone more than
// 50 pixels past the left edge.
void stepSwarm(Device& d, ShowState& s, float& swarmDone);

}  // namespace vt
