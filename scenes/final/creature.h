/*
 * Draws the hunched creature: drawCreature runs the three part functions in the order declared,
 * from one origin.
 */
#pragma once
#include "device/device.h"

namespace vt {

void drawCreature(Device& d, float x, float y, float colour);
void drawCreatureBody(Device& d, float x, float y, float colour);
void drawCreatureLimbs(Device& d, float x, float y, float colour);
void drawCreatureNoseAndHair(Device& d, float x, float y, float colour);

}  // namespace vt
