// The hunched creature in the middle of the final scene, facing left.
#include "scenes/final/creature.h"

#include "device/fmath.h"
#include "scenes/final/wobbly_line.h"

namespace vt {

void drawCreature(Device& d, float x, float y, float colour) {
    drawCreatureBody(d, x, y, colour);
    drawCreatureLimbs(d, x, y, colour);
    drawCreatureNoseAndHair(d, x, y, colour);
}

void drawCreatureBody(Device& d, float x, float y, float colour) {
    const int c = roundToInt(colour);
    d.drawEllipse(x + 30.0f, y + 5.0f, 5.0f, c);
    d.floodFill(x + 30.0f, y + 5.0f, c, -1);
    d.drawEllipse(x + 28.0f, y - 2.0f, 3.0f, c);  // the neck
    d.floodFill(x + 28.0f, y - 2.0f, c, -1);
    for (const float r : {4.0f, 3.0f, 2.0f, 1.0f}) d.drawEllipse(x + 25.0f, y - 8.0f, r, c);
    d.setPixel(x + 23.0f, y - 10.0f, 14);  // the eye is yellow whatever the colour
}

void drawCreatureLimbs(Device& d, float x, float y, float colour) {
    const int c = roundToInt(colour);
    for (float k = 1.0f; k <= 4.0f; k += 1.0f) {  // arms, two bundles of four
        d.drawLine(x + 28.0f, y - 4.0f + k, x + 12.0f, y - 4.0f + k / 2.0f, c);
        d.drawLine(x + 28.0f, y - 4.0f + k, x + 12.0f, y + 4.0f + k / 2.0f, c);
    }
    for (float k = 1.0f; k <= 5.0f; k += 1.0f) {  // legs, each a band five lines thick
        d.drawLine(x + 30.0f + k, y + 5.0f, x + 18.0f, y + 10.0f + k, c);
        d.drawLine(x + 17.0f + k, y + 14.0f, x + 21.0f + k, y + 18.0f, c);
        d.drawLine(x + 30.0f + k, y + 5.0f, x + 25.0f, y + 10.0f + k, c);
        d.drawLine(x + 25.0f + k, y + 14.0f, x + 28.0f + k, y + 18.0f, c);
        d.drawLine(x + 18.0f, y + 22.0f, x + 25.0f, y + 18.0f + k / 2.0f, c);
        d.drawLine(x + 25.0f, y + 22.0f, x + 32.0f, y + 18.0f + k / 2.0f, c);
    }
}

void drawCreatureNoseAndHair(Device& d, float x, float y, float colour) {
    const int c = roundToInt(colour);
    for (float k = 1.0f; k <= 3.0f; k += 1.0f) d.drawLine(x + 17.0f, y - 7.0f, x + 25.0f, y - 10.0f + k, c);
    // Seven strands, t = 0, 0.7, ... 4.2, streaming back to the right.
    for (float t = 0.0f; t <= 4.5f; t += 0.7f) {
        const float endX = x + 25.0f + 20.0f * fsin(t / 6.0f + 1.0f);
        const float endY = y - 10.0f + 20.0f * fcos(t / 6.0f + 1.0f);
        drawWobblyLine(d, x + 25.0f, y - 8.0f - t, endX, endY, colour, 1.0f);
    }
}

}  // namespace vt
