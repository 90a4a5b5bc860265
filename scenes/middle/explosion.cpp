// The explosion that ends the night flight: eleven filled jagged bursts.
#include "scenes/middle/explosion.h"

#include <array>

#include "device/fmath.h"

namespace vt {

namespace {
constexpr float kBurstUnit = 100.0f / 6.0f;

struct BurstStep {
    float units;
    float colour;
};
// Grows from white to dark grey, then shrinks back, leaving nested rings.
constexpr std::array<BurstStep, 11> kBursts = {{
    {1, 15}, {2, 14}, {3, 12}, {4, 4}, {5, 7}, {6, 8}, {5, 7}, {4, 4}, {3, 12}, {2, 14}, {1, 15},
}};
}  // namespace

void drawBurst(Device& d, ShowState& s, float radius, float colour, float x, float y) {
    const float r = radius;
    // Too short to sound: the bursts are silent.
    d.tone(30000, 0.01f);
    d.tone(30000, 0.01f);
    d.tone(30000, 0.01f);
    float n = 0.0f;
    for (float a = 0.0f; a <= 360.0f; a += 20.0f) {
        n = n + 1.0f;  // inner corner
        const float rx = d.random();
        s.ptX[arrayIndex(n)] = x + (rx * r / 1.5f + r) * fcos(a / 60.0f);
        const float ry = d.random();
        s.ptY[arrayIndex(n)] = y + (ry * r / 1.5f + r) * fsin(a / 60.0f);
        n = n + 1.0f;  // outer corner, 0.1 radian further on
        const float ox = d.random();
        s.ptX[arrayIndex(n)] = x + (r * 1.5f + ox * r / 1.5f) * fcos(a / 60.0f + 0.1f);
        const float oy = d.random();
        s.ptY[arrayIndex(n)] = y + (r * 1.5f + oy * r / 1.5f) * fsin(a / 60.0f + 0.1f);
    }
    const int c = roundToInt(colour);
    d.setPixel(s.ptX[1], s.ptY[1], c);
    for (float k = 1.0f; k <= 38.0f; k += 1.0f) d.drawLineTo(s.ptX[arrayIndex(k)], s.ptY[arrayIndex(k)], c);
    d.drawLineTo(s.ptX[1], s.ptY[1], c);
    d.floodFill(x, y, c, c);
}

void runExplosion(Device& d, ShowState& s, float x, float y) {
    // Each burst a frame of its own, so that the viewer sees them grow and
    // shrink; with flashing reduced, each stands for a sixth of a second.
    const int framesPerBurst = s.reduceFlashing ? kGentleFramesPerBurst : 1;
    for (const BurstStep& b : kBursts) {
        drawBurst(d, s, kBurstUnit * b.units, b.colour, x, y);
        for (int f = 0; f < framesPerBurst; ++f) d.frameTick();
    }
    const float start = d.clockSeconds();
    while (!(d.secondsSince(start) > 0.1f)) {
    }
}
}  // namespace vt
