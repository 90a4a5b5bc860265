// Night flight: the broom rider over a scrolling forest under drifting stars;
// a key sends the saucer after it, and the scene ends in an explosion.
#include "scenes/middle/night_flight.h"

#include <span>
#include <vector>

#include "device/fmath.h"
#include "scenes/middle/broom_rider.h"
#include "scenes/middle/explosion.h"
#include "scenes/middle/saucer.h"
#include "scenes/middle/stone_strip.h"
#include "show/credits.h"

namespace vt {

namespace {
constexpr float kSky = 1.0f;
const KeyText kEscape = "\x1b";
}  // namespace

void drawFirTree(Device& d, float x, float& y) {
    const float offset = d.random();
    y = y + offset * 5.0f;
    d.drawLine(x, y, x, y + 50.0f, 6);  // the trunk
    const float bottom = y + 50.0f;
    for (float t = y; t <= bottom; t += 2.0f) {
        const float dd = fsin((t - y) * 3.14f / 80.0f) * 10.0f;
        const float left = d.random();
        d.drawLine(x - dd, t + 5.0f + left, x, t, 0);
        const float right = d.random();
        d.drawLine(x + dd, t + 5.0f + right, x, t, 0);
    }
}

void runNightFlightScene(Device& d, ShowState& s) {
    // The two rider frames live in the storage of ptY2 and ptAux.
    const std::span<float> riderFrameA(s.ptY2);
    const std::span<float> riderFrameB(s.ptAux);

    float starColour = 0.0f;
    float eraseX = 0.0f, eraseY = 0.0f;
    float bobOffset = 0.0f, bobStep = 0.0f;
    float riderX = 0.0f, riderY = 0.0f;
    float frameToggle = 0.0f;
    float chaseOn = 0.0f;
    float chaseX = 0.0f, chaseY = 0.0f;
    KeyText sceneKey;

    d.setPaletteEntry(6, 0x0A0B0C);  // very dark grey, for the rest of the show
    d.fillBox(0.0f, 0.0f, 640.0f, 480.0f, 1);

    const float shapeA = d.random() / 5.0f + 1.0f;
    drawBroomRider(d, 100.0f, 100.0f, 0.0f, shapeA);
    d.captureBlock(97.0f, 84.0f, 153.0f, 125.0f, riderFrameA);
    d.fillBox(100.0f, 85.0f, 153.0f, 125.0f, 1);
    const float shapeB = d.random() / 10.0f + 1.0f;
    drawBroomRider(d, 100.0f, 100.0f, 0.0f, shapeB);
    d.captureBlock(97.0f, 84.0f, 153.0f, 125.0f, riderFrameB);
    d.fillBox(100.0f, 85.0f, 153.0f, 125.0f, 1);

    d.fillBox(0.0f, 420.0f, 640.0f, 480.0f, 0);  // ground band

    // Stars: white high up, shading through light grey to dark grey towards
    // the horizon; a star no rule colours keeps the colour of the one before.
    for (float j = 1.0f; j <= 400.0f; j += 1.0f) {
        const float y = d.random() * 350.0f;
        const float factor = d.random();
        const float angle = d.random();
        if (y < factor * fsin(angle * 6.0f) * 50.0f + 150.0f) starColour = 15.0f;
        const float grey = d.random();
        if (y > grey * 50.0f + 200.0f) starColour = 7.0f;
        const float dark = d.random();
        if (y > dark * 50.0f + 300.0f) starColour = 8.0f;
        const float x = d.random() * 650.0f;
        d.setPixel(x, y, roundToInt(starColour));
        s.ptX[arrayIndex(j)] = x;
        s.ptY[arrayIndex(j)] = y;
        s.ptX2[arrayIndex(j)] = starColour;
    }

    drawStoneStrip(d);

    // The moving strip (1, 365)-(637, 470) and its right edge (637..639).
    std::vector<float> stripBlock(18001, 0.0f);
    std::vector<float> edgeBlock(301, 0.0f);

    bobStep = 1.0f;
    frameToggle = 1.0f;

    for (float n = 1.0f; n <= 180.0f; n += 1.0f) {
        const float x = d.random() * 630.0f + 5.0f;
        float y = 365.0f;
        drawFirTree(d, x, y);
    }
    d.captureBlock(1.0f, 365.0f, 637.0f, 470.0f, std::span<float>(stripBlock));
    d.captureBlock(637.0f, 365.0f, 639.0f, 470.0f, std::span<float>(edgeBlock));

    {  // the frame loop; the credits page after it is a picture of its own
        const FrameLoop frames(d);
        for (;;) {
            // Scroll right by two; the three columns leaving at the right come
            // back at columns 1 to 3.
            d.putBlock(3.0f, 365.0f, std::span<const float>(stripBlock), PutAction::Copy);
            d.putBlock(1.0f, 365.0f, std::span<const float>(edgeBlock), PutAction::Copy);

            // Each star's old pixel is repainted with the sky one star later.
            for (float j = 1.0f; j <= 400.0f; j += 1.0f) {
                const std::size_t k = arrayIndex(j);
                s.ptX[k] = s.ptX[k] + 2.0f;
                if (s.ptX[k] > 650.0f) s.ptX[k] = 1.0f;
                d.setPixel(eraseX, eraseY, roundToInt(kSky));
                d.setPixel(s.ptX[k], s.ptY[k], roundToInt(s.ptX2[k]));
                eraseX = s.ptX[k] - 2.0f;
                eraseY = s.ptY[k];
            }

            bobOffset = bobOffset + bobStep;
            const float turn = d.random();
            if (fabsSingle(bobOffset) > turn * 40.0f) bobStep = -bobStep;
            const float jitter = d.random();
            const float w = fsin(jitter * 3.0f) + bobOffset;
            riderX = 300.0f;
            riderY = w + 200.0f;
            d.putBlock(riderX, riderY, frameToggle > 0.0f ? riderFrameA : riderFrameB, PutAction::Copy);
            frameToggle = -frameToggle;

            d.captureBlock(1.0f, 365.0f, 637.0f, 470.0f, std::span<float>(stripBlock));
            d.captureBlock(637.0f, 365.0f, 639.0f, 470.0f, std::span<float>(edgeBlock));

            sceneKey = d.pollKey();
            if (!sceneKey.empty()) chaseOn = 1.0f;
            if (chaseOn == 1.0f) {
                d.fillBox(chaseX - 12.0f, chaseY - 12.0f, chaseX + 12.0f, chaseY + 12.0f, 1);
                chaseX = chaseX + 5.0f;
                chaseY = riderY;
                drawSaucer(d, chaseX, chaseY, 5.0f);
                if (chaseX >= riderX) {
                    runExplosion(d, s, riderX, riderY);
                    break;
                }
            }
            d.frameTick();
            if (sceneKey == kEscape || sceneKey == "?") break;
        }
    }

    if (sceneKey == "?") showCredits(d);
    d.clearScreen();
    // edgeBlock and stripBlock are released on return, in that order.
}
}  // namespace vt
