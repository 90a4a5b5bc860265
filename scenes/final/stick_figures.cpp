// The two stick figures at the left of the final scene. Their state lives in
// elements 1 and 2 of zoomImage1..4 (x, y, arm pose, time of the last change).
#include "scenes/final/stick_figures.h"

#include <cstddef>

namespace vt {
void drawStickFigure(Device& d, float x, float y, float colour) {
    const int c = roundToInt(colour);
    // Eyes, mouth and ear strokes: five times the colour (green 2 gives light green 10).
    const int c5 = roundToInt(colour * 5.0f);
    d.drawEllipse(x, y, 5.0f, c);
    d.drawEllipse(x - 2.0f, y - 1.0f, 1.0f, c5);
    d.drawEllipse(x + 2.0f, y - 1.0f, 1.0f, c5);
    d.setPixel(x, y + 2.0f, c5);
    d.drawEllipse(x - 6.0f, y, 1.0f, c, std::nullopt, std::nullopt, 1.5f);
    d.drawEllipse(x + 6.0f, y, 1.0f, c, std::nullopt, std::nullopt, 1.5f);
    d.drawLine(x - 7.0f, y - 2.0f, x - 7.0f, y + 2.0f, c5);
    d.drawLine(x + 7.0f, y - 2.0f, x + 7.0f, y + 2.0f, c5);
    d.fillBox(x - 1.0f, y + 5.0f, x + 1.0f, y + 15.0f, c);
    d.drawLine(x - 5.0f, y + 15.0f, x + 5.0f, y + 15.0f, c);
    d.drawLine(x - 5.0f, y + 15.0f, x - 10.0f, y + 22.0f, c);
    d.drawLine(x + 5.0f, y + 15.0f, x + 10.0f, y + 22.0f, c);
}

void drawStickFigureArms(Device& d, float x, float y, float pose, float colour) {
    const int c = roundToInt(colour);
    if (pose == 3.0f) {  // level
        d.drawLine(x - 12.0f, y + 8.0f, x + 12.0f, y + 8.0f, c);
    } else if (pose == 1.0f) {  // raised
        d.drawLine(x, y + 8.0f, x + 12.0f, y + 3.0f, c);
        d.drawLine(x - 12.0f, y + 3.0f, x, y + 8.0f, c);
    } else if (pose == 0.0f) {  // lowered, joint one pixel right of the body's centre
        d.drawLine(x + 1.0f, y + 8.0f, x + 12.0f, y + 13.0f, c);
        d.drawLine(x - 12.0f, y + 13.0f, x + 1.0f, y + 8.0f, c);
    }
    // Any other pose (2, only ever the initial one) has no arms.
}

void animateStickFigures(Device& d, ShowState& s, float toadstoolsDone) {
    auto [figX, figY, pose, changedAt] = stickFigureStores(s);
    for (float i = 1.0f; i <= 2.0f; i += 1.0f) {
        const std::size_t n = arrayIndex(i);
        // Midnight-safe: a reading below the stored time has crossed midnight.
        if (!(d.secondsSince(changedAt[n]) > 0.1f)) continue;
        changedAt[n] = d.clockSeconds();
        const float x = figX[n];
        const float y = figY[n];
        drawStickFigureArms(d, x, y, pose[n], 1.0f);  // erase in the sky's attribute
        const float lowered = floorToInt(d.random() * 2.0f);
        const float oddPose = floorToInt(d.random() * 2.0f);
        pose[n] = lowered * (2.0f * oddPose + 1.0f);
        const float c = toadstoolsDone == 1.0f ? 0.0f : 2.0f;
        drawStickFigureArms(d, x, y, pose[n], c);
        // Redrawn after the arms: restores the body pixel the arm lines cross.
        drawStickFigure(d, x, y, c);
    }
}

}  // namespace vt
