#include <gtest/gtest.h>

#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/broom_rider.h"

namespace vt {
namespace {

// The rider as the night flight draws it: at (100, 100) in attribute 0 on sky 1.
struct Rider {
    explicit Rider(float shape) : d(p) {
        d.setMode();
        d.setTextColour(4);  // must not show: the hair's start pixels are covered
        d.fillBox(0, 0, 640, 480, 1);
        drawBroomRider(d, 100, 100, 0, shape);
    }
    int at(int x, int y) const { return d.screen().at(x, y); }
    HeadlessPlatform p;
    Device d;
};

bool inCapture(int x, int y) { return x >= 97 && x <= 153 && y >= 84 && y <= 125; }

TEST(BroomRider, StaysInsideTheCapturedBlock) {
    for (float shape : {1.0f, 1.05f, 1.1f, 1.15f, 1.1999999f}) {
        Rider r(shape);
        int figure = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const int v = r.at(x, y);
                if (!inCapture(x, y)) {
                    ASSERT_EQ(v, 1) << x << "," << y << " shape " << shape;
                    continue;
                }
                ASSERT_TRUE(v == 0 || v == 1 || (v == 15 && x == 123 && y == 90))
                    << x << "," << y << " = " << v << " shape " << shape;
                if (v == 0) ++figure;
            }
        }
        // Filled head, seat and upper body, plus strokes: a solid silhouette.
        EXPECT_GT(figure, 300) << shape;
        EXPECT_EQ(r.at(123, 90), 15) << "eye, shape " << shape;
        EXPECT_EQ(r.at(125, 92), 0) << "filled head, shape " << shape;
        EXPECT_EQ(r.at(131, 105), 0) << "filled seat, shape " << shape;
        EXPECT_EQ(r.at(128, 98), 0) << "filled upper body, shape " << shape;
    }
}

// The two frames of the flight differ only in the bristles (right of and
// below the stick's rear end) and the hair (right of the head); stick, seat,
// leg, arms, head, nose and eye, all left of x 137, stay put.
TEST(BroomRider, ShapeMovesOnlyBristlesAndHair) {
    const Rider a(1.0f), b(1.1999999f), c(1.1f);
    int differing = 0;
    for (const Rider* other : {&b, &c}) {
        for (int y = 84; y <= 125; ++y) {
            for (int x = 97; x <= 153; ++x) {
                if (a.at(x, y) == other->at(x, y)) continue;
                ++differing;
                const bool rightOfBody = x >= 137;
                const bool bristles = x >= 130 && y >= 104;
                const bool hair = x >= 125 && y <= 103;
                EXPECT_TRUE(rightOfBody || bristles || hair) << x << "," << y;
            }
        }
    }
    EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace vt
