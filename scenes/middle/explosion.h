#pragma once
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

// Frames each burst stands for when the show reduces flashing: no more than
// six bursts begin in any second, so the bursts alone cannot change a pixel
// more than six times in one.
inline constexpr int kGentleFramesPerBurst = 10;

// Eleven jagged bursts around (x, y), then a pause of a tenth of a second.
void runExplosion(Device& d, ShowState& s, float x, float y);
void drawBurst(Device& d, ShowState& s, float radius, float colour, float x, float y);

}  // namespace vt
