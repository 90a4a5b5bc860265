// The saucer: a white dome over a red disc with a blue rim, a black band and a
// row of flickering lights. Used by both middle scenes and the zoom preparation.
#include "scenes/middle/saucer.h"

namespace vt {

void drawSaucer(Device& d, float x, float y, float s) {
    const float domeY = y - s / 2.0f;
    d.drawEllipse(x, domeY, s * 7.0f / 5.0f, 15, {}, {}, 3.0f);
    d.drawEllipse(x, domeY, s * 5.0f / 6.0f, 15, {}, {}, 4.0f);
    d.drawEllipse(x, domeY, s, 15, {}, {}, 5.0f);
    // The disc: its fill also paints over the dome outlines inside it.
    const float hull = s * 12.0f / 5.0f;
    d.drawEllipse(x, y, hull, 12, {}, {}, 0.3f);
    d.floodFill(x, y, 12);
    d.drawEllipse(x, y, hull, 0, {}, {}, 0.1f);
    d.drawEllipse(x, y, hull, 9, {}, {}, 0.3f);
    // Lights: one random attribute 1..15 per pixel, left to right.
    const float last = x + s * 12.0f / 5.0f;
    for (float px = x - s * 12.0f / 5.0f; px <= last; px += 1.0f) {
        const float c = d.random() * 14.0f + 1.0f;
        d.setPixel(px, y, roundToInt(c));
    }
}

}  // namespace vt
