// The bare tree on the right of the final scene: a trunk with a broken top and
// five wobbly twigs on each side. 43 random draws, always in the same order.
#include "scenes/final/bare_tree.h"

#include "scenes/final/wobbly_line.h"

namespace vt {

void drawBareTree(Device& d) {
    d.fillBox(500.0f, 410.0f, 520.0f, 270.0f, 0);
    for (float j = 500.0f; j <= 520.0f; j += 1.0f) {
        const float height = d.random() * 20.0f;
        d.drawLine(j, 270.0f, j, 270.0f - height, 0);
    }
    float r = d.random() * 10.0f;
    for (float m = 1.0f; m <= 5.0f; m += 1.0f) {  // right twigs
        const float ys = 10.0f * m + 280.0f + r;
        const float xe = 520.0f + 5.0f + d.random() * 15.0f;
        const float ye = ys + 5.0f + d.random() * 10.0f;
        drawWobblyLine(d, 520.0f, ys, xe, ye, 0.0f, 1.0f);
    }
    r = d.random() * 10.0f;
    for (float m = 1.0f; m <= 5.0f; m += 1.0f) {  // left twigs
        const float ys = 10.0f * m + 280.0f + r;
        const float xe = 500.0f - 5.0f - d.random() * 15.0f;
        const float ye = ys + 5.0f + d.random() * 10.0f;
        drawWobblyLine(d, 500.0f, ys, xe, ye, 0.0f, 1.0f);
    }
}

}  // namespace vt
