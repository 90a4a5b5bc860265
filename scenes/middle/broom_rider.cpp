// The broom rider, a silhouette facing left with one white eye pixel.
#include "scenes/middle/broom_rider.h"

#include "device/fmath.h"
#include "scenes/final/wobbly_line.h"

namespace vt {

void drawBroomAndBody(Device& d, float x, float y, float colour, float shape) {
    const int c = roundToInt(colour);
    // The stick, two pixels thick.
    d.drawLine(x, y, x + 30.0f, y + 10.0f, c);
    d.drawLine(x + 1.0f, y + 1.0f, x + 31.0f, y + 11.0f, c);
    // Bristles fanning out from the rear end; shape turns them a little.
    for (float a = 0.0f; a <= 5.0f; a += 0.5f) {
        d.drawLine(x + 30.0f, y + 10.0f, x + 30.0f + fsin(a / 7.0f + shape * 0.9f) * 20.0f,
                   y + 9.0f + fcos(a / 7.0f + shape * 0.8f) * 20.0f, c);
    }
    // Seat disc; the fill starts left of its centre.
    d.drawEllipse(x + 30.0f + shape, y + 5.0f, 5.0f, c);
    d.floodFill(x + 30.0f, y + 5.0f, c, c);
}

void drawLimbs(Device& d, float x, float y, float colour, float /*shape*/) {
    const int c = roundToInt(colour);
    for (float t = 1.0f; t <= 5.0f; t += 1.0f) {
        d.drawLine(x + 30.0f + t, y + 5.0f, x + 18.0f, y + 10.0f + t, c);  // thigh
        d.drawLine(x + 17.0f + t, y + 14.0f, x + 21.0f, y + 18.0f, c);     // lower leg
        d.drawLine(x + 18.0f, y + 22.0f, x + 25.0f, y + 18.0f + t / 2.0f, c);  // foot
    }
    d.drawEllipse(x + 28.0f, y - 2.0f, 3.0f, c);
    d.floodFill(x + 28.0f, y - 2.0f, c, c);
    // Arms from the shoulders down to the stick.
    for (float t = 1.0f; t <= 4.0f; t += 1.0f) {
        d.drawLine(x + 28.0f, y - 4.0f + t, x + 12.0f, y + 4.0f + t / 2.0f, c);
    }
}

void drawBroomRider(Device& d, float x, float y, float colour, float shape) {
    const int c = roundToInt(colour);
    drawBroomAndBody(d, x, y, colour, shape);
    drawLimbs(d, x, y, colour, shape);
    d.drawEllipse(x + 25.0f, y - 8.0f, 4.0f, c);
    d.floodFill(x + 25.0f, y - 8.0f, c, c);
    for (float t = 1.0f; t <= 3.0f; t += 1.0f) {
        d.drawLine(x + 17.0f, y - 7.0f, x + 25.0f, y - 10.0f + t, c);  // nose
    }
    // Seven wavy strands of hair streaming back.
    for (float a = 0.0f; a <= 4.5f; a += 0.7f) {
        const float angle = a / 6.0f + shape;
        drawWobblyLine(d, x + 25.0f, y - 8.0f - a, x + 25.0f + fsin(angle) * 20.0f,
                       y - 8.0f + fcos(angle) * 20.0f, colour, shape);
    }
    d.setPixel(x + 23.0f, y - 10.0f, 15);  // the eye, last, so no fill covers it
}

}  // namespace vt
