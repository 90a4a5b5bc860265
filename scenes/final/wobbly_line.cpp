// A hand-drawn line: one short segment per pixel of length, each point pushed
// sideways by (sin(t)^2, cos(t)) times the wobble.
#include "scenes/final/wobbly_line.h"

#include "device/fmath.h"

namespace vt {

void drawWobblyLine(Device& d, float x1, float y1, float x2, float y2, float colour, float wobble) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float len = fsqrt(dx * dx + dy * dy);
    // The start pixel in the text colour leaves the graphics position where
    // the chain begins; the first segment paints over it.
    d.setPixel(x1, y1);
    // Coincident ends have no direction to walk along: only the start pixel.
    if (!(len > 0.0f)) return;
    const int c = roundToInt(colour);
    for (float t = 0.0f; t <= len; t += 1.0f) {
        const float st = fsin(t);
        const float px = dx * t / len + x1 + st * st * wobble;
        const float py = dy * t / len + y1 + fcos(t) * wobble;
        d.drawLineTo(px, py, c);
    }
}

}  // namespace vt
