// The zoom images: a shaded, cratered disc drawn once at 201 x 201, smoothed,
// then captured at eight sizes by shrinking it on the screen in place; and
// the saucer picture. All of it is drawn while attributes 1..14 are black.
#include "show/zoom_images.h"

#include <vector>

#include "device/fmath.h"
#include "scenes/middle/saucer.h"

namespace vt {

namespace {

const KeyText kEscape(1, '\x1b');

// Dots scattered over the disc: t = angle, two separate radius factors.
struct Dot {
    float x, y;
    int colour;
};

Dot randomDot(Device& d) {
    const float t = d.random() * 6.0f;
    const float rx = d.random();
    const float x = fsin(t) * rx * 100.0f + 200.0f;
    const float ry = d.random();
    const float y = fcos(t) * ry * 100.0f + 200.0f;
    const float c = d.random() * 15.0f;
    return {x, y, roundToInt(c)};
}

void drawShadedDisc(Device& d) {
    // Discs of shrinking radius whose top edges all touch y = 100.
    for (float e = 100.0f; e >= 0.0f; e += -3.0f) {
        const float y = e + 100.0f;
        const float x = fsin(e * 3.14f / 100.0f) * 10.0f + 200.0f;
        const float shade = d.random() * 2.0f + 8.0f;
        d.drawEllipse(x, y, e, roundToInt(shade));
        d.floodFill(x, y, roundToInt(shade));
    }
}

void drawCraters(Device& d) {
    for (float m = 1.0f; m <= 216.0f; m += 1.0f) {
        const float e = d.random() * 5.0f + 5.0f;
        const float t = d.random() * 6.0f;
        const float rx = d.random();
        const float x = fsin(t) * rx * 90.0f + 200.0f;
        const float ry = d.random();
        const float y = fcos(t) * ry * 90.0f + 200.0f;
        for (float r = 1.0f; r <= e; r += 1.0f) {
            const float c = d.random() + 7.0f;
            d.drawEllipse(x, y, r, roundToInt(c), {}, {}, 2.5f / e);
        }
    }
}

void captureZoomImages(Device& d, ShowState& s) {
    ZoomWork& z = s.zoom;
    z.zoomLeft = 100.0f;
    z.zoomRight = 300.0f;
    z.zoomTop = 100.0f;
    z.zoomBottom = 300.0f;
    for (std::size_t k = 1; k <= 8; ++k) {
        if (k > 1) shrinkImage(d, z.zoomLeft, z.zoomRight, z.zoomTop, z.zoomBottom);
        d.captureBlock(z.zoomLeft, z.zoomTop, z.zoomRight, z.zoomBottom, std::span<float>(s.zoomImage.at(k)));
    }
}

}  // namespace

void escapePoll(Device& d) {
    if (d.pollKey() == kEscape) d.endProgram();
}

void smoothZoomSquare(Device& d) {
    // Written as it goes: the left and upper neighbours are already smoothed
    // when they are read. The centre counts twice.
    for (float x = 100.0f; x <= 300.0f; x += 1.0f) {
        for (float y = 100.0f; y <= 300.0f; y += 1.0f) {
            const int sum = d.readPixel(x, y) + d.readPixel(x - 1.0f, y) + d.readPixel(x + 1.0f, y) +
                            d.readPixel(x, y - 1.0f) + d.readPixel(x, y + 1.0f) + d.readPixel(x, y);
            d.setPixel(x, y, roundToInt(static_cast<float>(sum) / 6.0f));
            escapePoll(d);
        }
    }
}

void shrinkImage(Device& d, float& left, float& right, float& top, float& bottom) {
    std::vector<float> shrinkTemp(kShrinkStoreSize, 0.0f);
    const std::span<float> temp(shrinkTemp);

    // Columns: each step moves everything right of column a one pixel left.
    float a = left;
    float k = 0.0f;
    do {
        d.captureBlock(a + 1.0f, top, right + 1.0f - k, bottom, temp);
        k = k + 1.0f;
        d.putBlock(a, top, temp, PutAction::Copy);
        a = a + 2.0f;
        escapePoll(d);
    } while (!(right - k <= a));

    // Rows, over the width given on entry.
    float b = top;
    k = 0.0f;
    do {
        d.captureBlock(left, b + 1.0f, right, bottom + 1.0f - k, temp);
        k = k + 1.0f;
        d.putBlock(left, b, temp, PutAction::Copy);
        b = b + 2.0f;
        escapePoll(d);
    } while (!(bottom - k <= b));

    right = a;
    bottom = b;
}

void prepareZoomImages(Device& d, ShowState& s) {
    drawShadedDisc(d);
    for (float j = 1.0f; j <= 1000.0f; j += 1.0f) {
        escapePoll(d);
        const Dot dot = randomDot(d);
        d.setPixel(dot.x, dot.y, dot.colour);
    }
    drawCraters(d);
    smoothZoomSquare(d);
    for (float j = 1.0f; j <= 1000.0f; j += 1.0f) {
        const Dot dot = randomDot(d);
        d.setPixel(dot.x, dot.y, dot.colour);
        escapePoll(d);
    }
    captureZoomImages(d, s);
    d.clearScreen();

    // The saucer at size 5 around (200, 200), the same figure the scenes draw.
    const float size = 5.0f;
    drawSaucer(d, 200.0f, 200.0f, size);
    d.captureBlock(200.0f - size * 12.0f / 5.0f, 200.0f - size * 12.0f / 5.0f, 200.0f + size * 12.0f / 5.0f,
                   200.0f + size * 7.0f / 5.0f, std::span<float>(s.saucerImage));
    d.clearScreen();
}

}  // namespace vt
