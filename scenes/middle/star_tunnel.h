#pragma once
// Star tunnel scene with its sweeping saucer; a key starts the zoom playback.
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

void runStarTunnelScene(Device& d, ShowState& s);
void initTunnelStars(Device& d, ShowState& s);
void tunnelFrame(Device& d, ShowState& s, float x, float y, float size, float& prevSize);
void stepTunnelStars(Device& d, ShowState& s);

}  // namespace vt
