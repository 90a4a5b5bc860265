// The final scene: the night landscape again, two stick figures, the creature
// and the tree. The first key sends the spark swarm; when it has gone,
// toadstools grow from right to left, the last on the second figure's head,
// and from then on the figures are black and the first one has horns.
#include "scenes/final/final_scene.h"

#include <cstddef>
#include <string>

#include "device/fmath.h"
#include "scenes/final/bare_tree.h"
#include "scenes/final/creature.h"
#include "scenes/final/spark_swarm.h"
#include "scenes/final/stick_figures.h"
#include "scenes/final/toadstool.h"
#include "scenes/middle/stone_strip.h"
#include "show/credits.h"

namespace vt {
void drawFinalBackdrop(Device& d, ShowState& s) {
    d.fillBox(0.0f, 0.0f, 640.0f, 480.0f, 1);
    d.fillBox(0.0f, 420.0f, 640.0f, 480.0f, 0);
    drawStoneStrip(d);
    // The stars exactly as the night flight left them.
    for (float i = 1.0f; i <= 400.0f; i += 1.0f) {
        const std::size_t n = arrayIndex(i);
        d.setPixel(s.ptX[n], s.ptY[n], roundToInt(s.ptX2[n]));
    }
}

void drawHorns(Device& d) {
    d.drawLine(28.0f, 386.0f, 27.0f, 382.0f, 12);
    d.drawLine(32.0f, 386.0f, 33.0f, 382.0f, 12);
}

void runFinalScene(Device& d, ShowState& s) {
    float keySeen = 0.0f;
    float swarmDone = 0.0f;
    float toadstoolsDone = 0.0f;
    float spotCount = 0.0f;
    float grown = 0.0f;
    float lastGrowTime = 0.0f;
    KeyText key;

    auto [figX, figY, pose, changedAt] = stickFigureStores(s);

    for (float i = 1.0f; i <= 100.0f; i += 1.0f) {
        const std::size_t n = arrayIndex(i);
        s.ptX[n] = 0.0f;
        s.ptY[n] = 0.0f;
    }
    for (float i = 1.0f; i <= 2.0f; i += 1.0f) {
        const std::size_t n = arrayIndex(i);
        figX[n] = 30.0f * i;
        figY[n] = 390.0f;
        pose[n] = floorToInt(d.random() * 3.0f);
        // Long before any reading: each figure changes its arms on the first pass.
        changedAt[n] = d.random() * 2.0f;
    }
    drawStickFigure(d, figX[1], figY[1], 2.0f);
    drawStickFigure(d, figX[2], figY[2], 2.0f);
    drawCreature(d, 300.0f, figY[1], 0.0f);
    drawBareTree(d);
    for (float i = 1.0f; i <= 100.0f; i += 1.0f) {
        const std::size_t n = arrayIndex(i);
        s.ptX2[n] = d.random() * 50.0f + 270.0f;
        s.ptY2[n] = 10.0f * fsin(i);
    }
    // The last toadstool stands on the second figure's head.
    s.ptX[200] = 60.0f;
    s.ptY[200] = 377.0f;
    // Ground spots from x 100 rightwards, spot k at index 200 - k.
    float x = 100.0f;
    do {
        spotCount = spotCount + 1.0f;
        const std::size_t n = arrayIndex(200.0f - spotCount);
        s.ptX[n] = x;
        s.ptY[n] = 404.0f;
        const float gap = 20.0f + d.random() * 30.0f;
        x = x + gap;
    } while (!(x >= 300.0f));
    grown = 0.0f;
    lastGrowTime = d.clockSeconds();

    {  // the frame loop; the credits page after it is a picture of its own
        const FrameLoop frames(d);
        for (;;) {
            if (keySeen == 1.0f && swarmDone == 0.0f) stepSwarm(d, s, swarmDone);

            // The clock is read on every pass, whatever the other two tests say.
            const bool growDue = d.secondsSince(lastGrowTime) > 0.3f;
            if (swarmDone == 1.0f && growDue && toadstoolsDone == 0.0f) {
                const std::size_t m = arrayIndex(200.0f - spotCount + grown);
                drawToadstool(d, s.ptX[m], s.ptY[m]);
                lastGrowTime = d.clockSeconds();
                grown = grown + 1.0f;
                if (grown > spotCount) toadstoolsDone = 1.0f;
            }

            animateStickFigures(d, s, toadstoolsDone);
            if (toadstoolsDone == 1.0f) drawHorns(d);

            key = d.pollKey();
            if (!key.empty()) keySeen = 1.0f;
            if (key == "\x1b" || key == "?") break;
            d.frameTick();
        }
    }
    if (key == "?") showCredits(d);
}

}  // namespace vt
