#pragma once
// The final scene: night landscape, stick figures, creature, tree; a key sends
// the spark swarm, then toadstools grow and the figures turn black.
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

void drawFinalBackdrop(Device& d, ShowState& s);
void runFinalScene(Device& d, ShowState& s);
void drawHorns(Device& d);

}  // namespace vt
