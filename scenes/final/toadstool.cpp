// One toadstool: a white stem and skirt under a red half-oval cap with white
// spots. Drawn at half scale; 30 random draws for the spots.
#include "scenes/final/toadstool.h"

#include "device/fmath.h"

namespace vt {

void drawToadstool(Device& d, float x, float y) {
    const float s = 0.5f;
    d.drawEllipse(x, y + 5.0f * s, 10.0f * s, 15, std::nullopt, std::nullopt, 3.0f);
    d.floodFill(x, y + 5.0f * s, 15, -1);
    d.drawLine(x, y - 3.0f * s, x - 5.0f * s, y + 3.0f * s, 15);
    d.drawLine(x, y - 3.0f * s, x + 5.0f * s, y + 3.0f * s, 15);
    // The cap's arc ends at 3.14; it still meets the lower edge at x - 5.
    d.drawEllipse(x, y, 10.0f * s, 4, 0.0f, 3.14f, 0.8f);
    d.drawLine(x - 10.0f * s, y, x + 10.0f * s, y, 4);
    d.floodFill(x, y - 5.0f * s, 4, -1);
    for (float a = 1.0f; a <= 15.0f; a += 1.0f) {
        const float rx = d.random();
        const float px = x + fsin(a) * rx * 8.0f * s;
        const float ry = d.random();
        const float py = y - 5.0f * s + fcos(a) * ry * 2.0f * s;
        d.setPixel(px, py, 15);
    }
}

}  // namespace vt
