// The small figure of the title scene: drawn once in the box (190, 190)-(211, 215),
// read back pixel by pixel, and replotted turned into the five rocking frames.
#include "show/figure_frames.h"

#include "device/fmath.h"
#include "show/zoom_images.h"

namespace vt {

namespace {

constexpr float kBoxLeft = 190.0f, kBoxTop = 190.0f, kBoxRight = 211.0f, kBoxBottom = 215.0f;
constexpr int kSamples = 572;

void captureFrame(Device& d, ShowState& s, std::size_t frame) {
    d.captureBlock(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, std::span<float>(s.spriteBank.at(frame)));
}

}  // namespace

void drawFigure(Device& d) {
    // Body: circles of radius 0..10 around two centres a pixel apart, each in
    // the attribute equal to its radius.
    for (float r = 0.0f; r <= 10.0f; r += 1.0f) {
        d.drawEllipse(200.0f, 200.0f, r, roundToInt(r));
        d.drawEllipse(201.0f, 200.0f, r, roundToInt(r));
    }
    // Legs.
    for (float r = 1.0f; r <= 10.0f; r += 1.0f) {
        const float t1 = r * fsqrt(1.0f - r * r / 256.0f);
        const float t2 = r * r / 15.0f;
        d.drawLine(200.0f - r / 4.0f, 215.0f, 200.0f - t1, 200.0f + t2, roundToInt(r));
        d.drawLine(200.0f + r / 4.0f, 215.0f, 200.0f + t1, 200.0f + t2, roundToInt(r));
    }
    // Eyes: black ovals, filled, then ringed in attribute 1.
    d.drawEllipse(195.0f, 198.0f, 4.0f, 0, {}, {}, 0.8f);
    d.drawEllipse(206.0f, 198.0f, 4.0f, 0, {}, {}, 0.8f);
    d.floodFill(196.0f, 197.0f, 0);
    d.floodFill(205.0f, 197.0f, 0);
    d.drawEllipse(195.0f, 198.0f, 4.0f, 1, {}, {}, 0.8f);
    d.drawEllipse(206.0f, 198.0f, 4.0f, 1, {}, {}, 0.8f);
    // Mouth.
    d.setPixel(200.0f, 210.0f, 0);
    d.setPixel(201.0f, 210.0f, 0);
}

void rotateFigure(Device& d, ShowState& s, float angle) {
    // The factor is the literal -0.0174533 as a single, not -pi/180.
    const float a = angle * -0.0174533f;
    for (float n = 1.0f; n <= static_cast<float>(kSamples); n += 1.0f) {
        const auto i = arrayIndex(n);
        s.ptX2[i] = s.ptX[i] * fcos(a) + s.ptY[i] * fsin(a);
        s.ptY2[i] = s.ptY[i] * fcos(a) - s.ptX[i] * fsin(a);
        escapePoll(d);
    }
    d.fillBox(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, 0);
    // In sample order: where two samples land on one pixel the later one wins.
    for (float n = 1.0f; n <= static_cast<float>(kSamples); n += 1.0f) {
        const auto i = arrayIndex(n);
        d.setPixel(s.ptX2[i] + 200.0f, s.ptY2[i] + 200.0f, roundToInt(s.ptColor[i]));
    }
}

void prepareFigureFrames(Device& d, ShowState& s) {
    drawFigure(d);
    // Sampling, column by column, top to bottom; sceneX and sceneY are the counters.
    for (s.sceneX = -10.0f; s.sceneX <= 11.0f; s.sceneX += 1.0f) {
        for (s.sceneY = -10.0f; s.sceneY <= 15.0f; s.sceneY += 1.0f) {
            s.sampleCount = s.sampleCount + 1.0f;
            const auto n = arrayIndex(s.sampleCount);
            s.ptX.at(n) = s.sceneX;
            s.ptY.at(n) = s.sceneY;
            s.ptColor.at(n) = static_cast<float>(d.readPixel(s.sceneX + 200.0f, s.sceneY + 200.0f));
        }
    }
    captureFrame(d, s, 1);
    // Each turn starts from the samples, never from an earlier frame.
    rotateFigure(d, s, 5.0f);
    captureFrame(d, s, 2);
    rotateFigure(d, s, 10.0f);
    captureFrame(d, s, 3);
    rotateFigure(d, s, -5.0f);
    captureFrame(d, s, 4);
    rotateFigure(d, s, -10.0f);
    captureFrame(d, s, 5);
    d.fillBox(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, 0);
}

}  // namespace vt
