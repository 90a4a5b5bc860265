#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/final/wobbly_line.h"

namespace vt {
namespace {

struct Pixel {
    int x, y, attribute;
};

std::vector<Pixel> paintedPixels(const Screen& screen) {
    std::vector<Pixel> out;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (screen.at(x, y) != 0) out.push_back({x, y, screen.at(x, y)});
        }
    }
    return out;
}

class WobblyLine : public ::testing::Test {
protected:
    WobblyLine() : d(p) { d.setMode(); }
    HeadlessPlatform p;
    Device d;
};

// The chain stops at t = floor(len): ends 10 and 10.9 apart both end on the
// point for t = 10, so both have 11 segments after the start pixel.
TEST_F(WobblyLine, StopsAtTheWholePartOfTheLength) {
    struct Case {
        float length;
    };
    for (const Case c : {Case{10.0f}, Case{10.9f}}) {
        HeadlessPlatform hp;
        Device dev(hp);
        dev.setMode();
        const float x1 = 100, y1 = 100, x2 = 100 + c.length, y2 = 100, wobble = 2;
        drawWobblyLine(dev, x1, y1, x2, y2, 3, wobble);
        // Point for t = 10 (dy = 0): x1 + 10 + sin(10)^2 * 2, y1 + cos(10) * 2.
        const double s10 = std::sin(10.0), c10 = std::cos(10.0);
        EXPECT_EQ(dev.screen().graphicsX, static_cast<int>(std::lround(110 + s10 * s10 * 2)))
            << c.length;
        EXPECT_EQ(dev.screen().graphicsY, static_cast<int>(std::lround(100 + c10 * 2))) << c.length;
        // The t = 10 point is the rightmost; a t = 11 point would reach x 113.
        int maxX = 0;
        for (const Pixel& px : paintedPixels(dev.screen())) maxX = std::max(maxX, px.x);
        EXPECT_EQ(maxX, dev.screen().graphicsX) << c.length;
    }
}

// Below one pixel of length only the t = 0 segment is drawn: from the start
// point straight down by the wobble.
TEST_F(WobblyLine, ShortLineDrawsOnlyTheFirstSegment) {
    drawWobblyLine(d, 50, 60, 50.5f, 60.3f, 9, 4);
    HeadlessPlatform rp;
    Device ref(rp);
    ref.setMode();
    ref.drawLine(50, 60, 50, 64, 9);
    EXPECT_EQ(d.screen().pixels, ref.screen().pixels);
}

// Without wobble every point of the chain lies on the straight line, which
// stops at floor(len)/len of the way.
TEST_F(WobblyLine, ZeroWobbleLiesOnTheStraightLine) {
    const float x1 = 20, y1 = 30, x2 = 57.3f, y2 = 52.9f;
    drawWobblyLine(d, x1, y1, x2, y2, 5, 0);
    const double dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
    const double endT = std::floor(len) / len;
    const auto pixels = paintedPixels(d.screen());
    ASSERT_FALSE(pixels.empty());
    for (const Pixel& px : pixels) {
        EXPECT_EQ(px.attribute, 5);
        // Distance from the segment (x1, y1)-(end point), at most a rounding away.
        const double qx = px.x - double{x1}, qy = px.y - double{y1};
        const double t = std::clamp((qx * dx + qy * dy) / (len * len), 0.0, endT);
        const double ex = t * dx - qx, ey = t * dy - qy;
        EXPECT_LE(std::sqrt(ex * ex + ey * ey), 0.75) << px.x << "," << px.y;
    }
    EXPECT_EQ(d.screen().graphicsX, static_cast<int>(std::lround(x1 + dx * endT)));
    EXPECT_EQ(d.screen().graphicsY, static_cast<int>(std::lround(y1 + dy * endT)));
    EXPECT_EQ(d.readPixel(x1, y1), 5);
}

// The start pixel goes down in the text colour and the first segment covers it.
TEST_F(WobblyLine, TextColourDoesNotShow) {
    d.setTextColour(4);
    drawWobblyLine(d, 200, 200, 230, 215, 2, 1.1f);
    const auto pixels = paintedPixels(d.screen());
    ASSERT_GT(pixels.size(), 30u);
    for (const Pixel& px : pixels) EXPECT_EQ(px.attribute, 2);
}

// Coincident ends have no direction: only the start pixel is set, in the text
// colour, and the graphics position stays there.
TEST_F(WobblyLine, CoincidentEndsDrawOnlyTheStartPixel) {
    d.setTextColour(7);
    drawWobblyLine(d, 300, 100, 300, 100, 2, 1);
    const auto pixels = paintedPixels(d.screen());
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].x, 300);
    EXPECT_EQ(pixels[0].y, 100);
    EXPECT_EQ(pixels[0].attribute, 7);
    EXPECT_EQ(d.screen().graphicsX, 300);
    EXPECT_EQ(d.screen().graphicsY, 100);
}

}  // namespace
}  // namespace vt
