#pragma once
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

void drawStickFigure(Device& d, float x, float y, float colour);
void drawStickFigureArms(Device& d, float x, float y, float pose, float colour);
void animateStickFigures(Device& d, ShowState& s, float toadstoolsDone);

}  // namespace vt
