#pragma once
// The small figure, sampled pixel by pixel and turned into five rocking frames.
#include "device/device.h"
#include "show/show_state.h"

namespace vt {

void prepareFigureFrames(Device& d, ShowState& s);
void drawFigure(Device& d);
// Turns the samples by `angle` degrees (positive: clockwise on the screen)
// about (200, 200), clears the figure box and plots them.
void rotateFigure(Device& d, ShowState& s, float angle);

}  // namespace vt
