// The band of stones under the forest: And-stamped with a random texture.
#include "scenes/middle/stone_strip.h"

#include <span>
#include <vector>

namespace vt {

namespace {
// Attribute 6 or 8 with equal chance.
int textureAttribute(Device& d) {
    const float r = d.random();
    return roundToInt(floorToInt(r * 2.0f) * 2.0f + 6.0f);
}
}  // namespace

void drawStoneStrip(Device& d) {
    std::vector<float> stoneTile(51, 0.0f);
    // The texture is drawn in the screen corner, captured, and the corner
    // repainted in the sky attribute.
    for (float a = 1.0f; a <= 10.0f; a += 1.0f) {
        for (float b = 1.0f; b <= 10.0f; b += 1.0f) d.setPixel(a, b, textureAttribute(d));
    }
    d.captureBlock(1.0f, 1.0f, 10.0f, 10.0f, std::span<float>(stoneTile));
    d.fillBox(0.0f, 0.0f, 10.0f, 10.0f, 1);

    const float columnStep = d.random() * 3.0f + 7.0f;
    float a = 0.0f;
    for (; a <= 630.0f; a += columnStep) {
        const float top = 410.0f;
        const float rowStep = d.random() * 3.0f + 6.0f;
        for (float b = top; b <= 460.0f; b += rowStep) {
            const float r = d.random();
            d.fillBox(a, b, a + 8.0f, b + 8.0f, roundToInt(r + 7.0f));
            d.putBlock(a, b, std::span<const float>(stoneTile), PutAction::And);
        }
    }
    // The last column may stop short of the right edge: loose texture pixels.
    if (a < 637.0f) {
        for (float p = a; p <= 640.0f; p += 1.0f) {
            for (float q = 410.0f; q <= 460.0f; q += 1.0f) d.setPixel(p, q, textureAttribute(d));
        }
    }
}

}  // namespace vt
