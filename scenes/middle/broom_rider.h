#pragma once
#include "device/device.h"

namespace vt {

// The broom rider facing left; (x, y) is the front end of the stick.
void drawBroomRider(Device& d, float x, float y, float colour, float shape);
void drawBroomAndBody(Device& d, float x, float y, float colour, float shape);
void drawLimbs(Device& d, float x, float y, float colour, float shape);

}  // namespace vt
