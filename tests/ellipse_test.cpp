// Circles, ellipses and arcs: exact pixels, arc selection, joins to the
// centre, aspect factors and the fatal limits.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

using Points = std::set<std::pair<int, int>>;

// Offsets from (cx, cy) of every pixel that is not 0.
Points drawnAround(const Device& d, int cx, int cy) {
    Points out;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (d.screen().at(x, y) != 0) out.insert({x - cx, y - cy});
    return out;
}

class EllipseTest : public ::testing::Test {
protected:
    EllipseTest() { d.setMode(); }

    // Draws on a fresh screen and returns the offsets of the drawn pixels.
    Points draw(float radius, std::optional<float> start, std::optional<float> end, std::optional<float> aspect,
                int cx = 320, int cy = 240) {
        d.clearScreen();
        d.drawEllipse(static_cast<float>(cx), static_cast<float>(cy), radius, 7, start, end, aspect);
        return drawnAround(d, cx, cy);
    }

    HeadlessPlatform p;
    Device d{p};
};

Points symmetric(std::initializer_list<std::pair<int, int>> firstQuadrant) {
    Points out;
    for (auto [x, y] : firstQuadrant)
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) out.insert({sx * x, sy * y});
    return out;
}

TEST_F(EllipseTest, RadiusThreeIsSixteenPixels) {
    const Points want = symmetric({{3, 0}, {0, 3}, {3, 1}, {1, 3}, {2, 2}});
    ASSERT_EQ(want.size(), 16u);
    d.drawEllipse(100.4f, 99.6f, 3, 4);
    Points got;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (d.screen().at(x, y) == 4) got.insert({x - 100, y - 100});
    EXPECT_EQ(got, want);
    EXPECT_EQ(d.screen().graphicsX, 100);  // the centre, rounded
    EXPECT_EQ(d.screen().graphicsY, 100);
}

TEST_F(EllipseTest, CirclesFollowTheMidpointTest) {
    // Every radius up to 200: the first octant keeps b from one column to the
    // next while the midpoint (a + 1, b - 1/2) lies inside the circle,
    // checked here in closed form, 4 (a + 1)^2 + (2b - 1)^2 < 4 r^2.
    for (int r = 1; r <= 200; ++r) {
        Points want;
        for (int a = 0, b = r;; ++a) {
            for (auto [x, y] : {std::pair{b, a}, {a, b}})
                for (int sx : {-1, 1})
                    for (int sy : {-1, 1}) want.insert({sx * x, sy * y});
            if (a >= b) break;
            if (!(4 * (a + 1) * (a + 1) + (2 * b - 1) * (2 * b - 1) < 4 * r * r)) --b;
        }
        ASSERT_EQ(draw(static_cast<float>(r), {}, {}, {}), want) << "radius " << r;
    }
    // Radius 10 by hand: (0,10) (1,10) (2,10) (3,10) (4,9) (5,9) (6,8) (7,7).
    EXPECT_EQ(draw(10, {}, {}, {}), symmetric({{10, 0}, {10, 1}, {10, 2}, {10, 3}, {9, 4}, {9, 5}, {8, 6}, {7, 7},
                                               {0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 8}}));
}

TEST_F(EllipseTest, RadiusIsRoundedTiesToEven) {
    const Points centreOnly{{0, 0}};
    EXPECT_EQ(draw(0, {}, {}, {}), centreOnly);
    EXPECT_EQ(draw(0.5f, {}, {}, {}), centreOnly);
    const Points radius2 = symmetric({{2, 0}, {0, 2}, {2, 1}, {1, 2}});
    EXPECT_EQ(draw(2, {}, {}, {}), radius2);
    EXPECT_EQ(draw(1.5f, {}, {}, {}), radius2);
    EXPECT_EQ(draw(2.5f, {}, {}, {}), radius2);
    EXPECT_EQ(draw(1, {}, {}, {}), symmetric({{1, 0}, {0, 1}}));
}

TEST_F(EllipseTest, UpperHalfArcWithAspect) {
    // r = 10, r45 = 7, f = 205 on y: vertical half-axis 8; positions 0 .. 28.
    const Points arc = draw(10, 0.0f, 3.14f, 0.8f);
    const Points whole = draw(10, {}, {}, 0.8f);
    Points upper;
    for (auto pt : whole)
        if (pt.second <= 0) upper.insert(pt);
    EXPECT_EQ(arc, upper);
    EXPECT_TRUE(arc.count({10, 0}));
    EXPECT_TRUE(arc.count({0, -8}));
    EXPECT_TRUE(arc.count({-10, 0}));
    EXPECT_FALSE(arc.count({0, -9}));
    for (auto pt : arc) EXPECT_LE(pt.second, 0) << pt.first << "," << pt.second;
}

TEST_F(EllipseTest, ArcThroughAngleZero) {
    const Points wrapped = draw(60, 6.0f, 1.0f, {});
    // The same as the two arcs either side of angle 0.
    Points parts = draw(60, 6.0f, 6.2831855f, {});
    const Points second = draw(60, 0.0f, 1.0f, {});
    parts.insert(second.begin(), second.end());
    EXPECT_EQ(wrapped, parts);
    EXPECT_TRUE(wrapped.count({60, 0}));
    EXPECT_FALSE(wrapped.count({-60, 0}));
    EXPECT_FALSE(wrapped.count({0, 60}));
    EXPECT_FALSE(wrapped.count({0, -60}));
    // Every pixel lies within a pixel's angle of the arc from 6 over 0 to 1.
    for (auto [x, y] : wrapped) {
        double a = std::atan2(-static_cast<double>(y), static_cast<double>(x));
        if (a < 0) a += 2 * 3.14159265358979;
        EXPECT_TRUE(a >= 6.0 - 0.02 || a <= 1.0 + 0.02) << x << "," << y;
    }
    // Pixels near both ends are there.
    EXPECT_TRUE(wrapped.count({std::lround(60 * std::cos(0.95)), -std::lround(60 * std::sin(0.95))}));
    EXPECT_TRUE(wrapped.count({std::lround(60 * std::cos(6.05)), -std::lround(60 * std::sin(6.05))}));
}

TEST_F(EllipseTest, NegativeAnglesJoinTheEndsToTheCentre) {
    const float halfPi = 1.5707964f, pi = 3.1415927f;
    // Start straight up, end straight left: a quarter of a pie.
    Points want = draw(20, halfPi, pi, {});
    for (int i = 0; i <= 20; ++i) {
        want.insert({0, -i});
        want.insert({-i, 0});
    }
    EXPECT_EQ(draw(20, -halfPi, -pi, {}), want);

    // Only the end negative, on a squashed ellipse: the join from (7, -6) is
    // exactly the line drawLine draws from there to the centre.
    Points arcOnly = draw(10, 0.0f, 0.7853982f, 0.8f);
    ASSERT_TRUE(arcOnly.count({7, -6}));
    d.clearScreen();
    d.drawLine(327, 234, 320, 240, 7);
    Points line = drawnAround(d, 320, 240);
    arcOnly.insert(line.begin(), line.end());
    EXPECT_EQ(draw(10, 0.0f, -0.7853982f, 0.8f), arcOnly);
    EXPECT_EQ(d.screen().graphicsX, 320);
    EXPECT_EQ(d.screen().graphicsY, 240);
}

TEST_F(EllipseTest, OnlyTheFirstPointAtAJoinedPositionBecomesTheLine) {
    // r = 12, r45 = 8: at a = 8 the points (9, -8) (order 1, p = a) and
    // (8, -9) (order 5, p = 2 r45 - a) share position 8, the position of
    // pi/4. With that angle negative the first becomes the join and the
    // second is not plotted. As the start of an arc (8, -9) comes back as
    // the point of position 9 at a = 9; as the end it stays away.
    const float quarterPi = 0.7853982f, halfPi = 1.5707964f;
    d.drawLine(329, 232, 320, 240, 7);
    const Points line = drawnAround(d, 320, 240);
    struct Case {
        float start, end;
        bool secondPointStays;
    };
    for (const Case c : {Case{0.0f, -quarterPi, false}, Case{-quarterPi, halfPi, true}}) {
        Points want = draw(12, std::fabs(c.start), std::fabs(c.end), {});
        ASSERT_TRUE(want.count({9, -8}) && want.count({8, -9}));
        if (!c.secondPointStays) want.erase({8, -9});
        want.insert(line.begin(), line.end());
        EXPECT_EQ(draw(12, c.start, c.end, {}), want) << c.start << " " << c.end;
    }
}

TEST_F(EllipseTest, EndLeftOutIsPosition65535) {
    // Only outlines longer than 65535 positions (r above 11585) notice.
    // r = 11600: r45 = 8202, so the points (b, a) below the right point,
    // position 8 * 8202 - a = 65616 - a, are left out for a < 81. The right
    // point is put at (320, 240).
    const Points startOnly = draw(11600, 0.0f, {}, {}, 320 - 11600, 240);
    bool row81 = false;
    for (auto [x, y] : startOnly) {
        EXPECT_FALSE(y >= 1 && y <= 80) << x << "," << y;
        row81 = row81 || y == 81;
    }
    EXPECT_TRUE(row81);
    EXPECT_TRUE(startOnly.count({11600, 0}));  // position 0
    const Points whole = draw(11600, 0.0f, 6.2831855f, {}, 320 - 11600, 240);
    EXPECT_TRUE(whole.count({11600, 1}));
}

TEST_F(EllipseTest, JoinLineIsClippedLikeDrawLine) {
    // Centre near the top edge: the join from the point straight up runs
    // from off the screen down to the centre.
    d.drawEllipse(100, 5, 30, 7, -1.5707964f, 1.6f);
    for (int y = 0; y <= 5; ++y) EXPECT_EQ(d.readPixel(100, static_cast<float>(y)), 7) << y;
}

struct AspectCase {
    float aspect;
    int f;
    bool onY;
};

TEST_F(EllipseTest, AspectFactors) {
    // With r = 256 the scaled half-axis S(256) is f itself.
    const AspectCase cases[] = {{0.8f, 205, true}, {0.3f, 77, true}, {0.1f, 26, true}, {1.5f, 171, false},
                                {3.0f, 85, false}, {4.0f, 64, false}, {5.0f, 51, false}, {1.0f, 256, true}};
    for (const auto& c : cases) {
        const Points pts = draw(256, {}, {}, c.aspect, 320, 400);
        int minX = 1000, maxX = -1000, minY = 1000;
        for (auto [x, y] : pts) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
        }
        const int halfX = c.onY ? 256 : c.f, halfY = c.onY ? c.f : 256;
        EXPECT_EQ(minX, -halfX) << c.aspect;
        EXPECT_EQ(maxX, halfX) << c.aspect;
        EXPECT_EQ(minY, -halfY) << c.aspect;
    }
    EXPECT_EQ(draw(40, {}, {}, 1.0f), draw(40, {}, {}, {}));
    // S rounds halves up: with r = 128, 205 * 128 / 256 = 102.5 gives 103 on
    // y and 171 * 128 / 256 = 85.5 gives 86 on x.
    const Points squat = draw(128, {}, {}, 0.8f);
    EXPECT_TRUE(squat.count({0, -103}) && squat.count({0, 103}) && squat.count({128, 0}));
    EXPECT_FALSE(squat.count({0, -104}) || squat.count({0, -102}));
    const Points tall = draw(128, {}, {}, 1.5f);
    EXPECT_TRUE(tall.count({86, 0}) && tall.count({-86, 0}) && tall.count({0, 128}));
    EXPECT_FALSE(tall.count({87, 0}) || tall.count({85, 0}));
}

TEST_F(EllipseTest, ValuesJustOffAHalfRoundAsTheirExactValue) {
    // r45 of radius 5741 is 4059.49996, so 4059 (its product as a single is
    // 4059.5): the arc from 0.7855 then starts early enough to paint the
    // point (4060, -4059) off the centre.
    d.drawEllipse(-3739, 4299, 5741, 15, 0.7855f);
    EXPECT_EQ(d.readPixel(321, 240), 15);

    // 256 / 20.48 is 12.50000028, so f = 13 (the single quotient is 12.5):
    // the same outline as an aspect that clearly gives 13, not one giving 12.
    const Points aspect = draw(100, {}, {}, 20.48f);
    EXPECT_EQ(aspect, draw(100, {}, {}, 19.7f));  // 256 / 19.7 = 12.995
    EXPECT_NE(aspect, draw(100, {}, {}, 21.3f));  // 256 / 21.3 = 12.019

    // Radius 7, r45 = 5: 3.5068 lies at 20 + 7 |sin 3.5068| = 22.5000004,
    // position 23. The point (-7, 2) at position 22 stays out, (-6, 3) at
    // 23 is the first.
    const Points arc = draw(7, 3.5068f, {}, {});
    EXPECT_FALSE(arc.count({-7, 2}));
    EXPECT_TRUE(arc.count({-6, 3}));
}

TEST_F(EllipseTest, StartOrEndAlone) {
    // Start alone runs to the end of the outline; end alone starts at angle 0.
    const Points fromTop = draw(30, 1.5707964f, {}, {});
    EXPECT_EQ(fromTop, draw(30, 1.5707964f, 6.2831855f, {}));
    EXPECT_TRUE(fromTop.count({30, 0}));  // position 8 * r45 closes the outline
    EXPECT_FALSE(fromTop.count({21, -21}));
    EXPECT_EQ(draw(30, {}, 1.5707964f, {}), draw(30, 0.0f, 1.5707964f, {}));
}

TEST_F(EllipseTest, PartlyOffScreen) {
    const Points inside = draw(50, {}, {}, 0.5f, 100, 100);
    d.clearScreen();
    d.drawEllipse(10, 470, 50, 7, {}, {}, 0.5f);
    Points want;
    for (auto [x, y] : inside)
        if (10 + x >= 0 && 470 + y < kScreenHeight) want.insert({x, y});
    EXPECT_EQ(drawnAround(d, 10, 470), want);
    // Wholly outside, and a radius far larger than the screen: nothing, no error.
    EXPECT_TRUE(draw(30, {}, {}, {}, -100, -100).empty());
    EXPECT_TRUE(draw(5000, {}, {}, {}).empty());
    EXPECT_FALSE(draw(5000, 0.5f, -2.0f, {}).empty());  // only the join crosses the screen
}

TEST_F(EllipseTest, Colours) {
    d.setTextColour(9);
    d.drawEllipse(50, 50, 0, -1);
    d.drawEllipse(60, 50, 0, 16);
    d.drawEllipse(70, 50, 0, 256 + 3);
    EXPECT_EQ(d.readPixel(50, 50), 9);
    EXPECT_EQ(d.readPixel(60, 50), 15);
    EXPECT_EQ(d.readPixel(70, 50), 3);
}

TEST_F(EllipseTest, FatalLimits) {
    const float above = std::nextafter(6.2831855f, 7.0f);
    struct Bad {
        float radius;
        int colour;
        std::optional<float> start, end;
        const char* message;
    };
    const Bad cases[] = {
        {-0.1f, 1, {}, {}, kIllegalFunctionCall},      {-1.0f, 1, {}, {}, kIllegalFunctionCall},
        {10, -2, {}, {}, kIllegalFunctionCall},        {10, 1, above, {}, kIllegalFunctionCall},
        {10, 1, -above, {}, kIllegalFunctionCall},     {10, 1, {}, above, kIllegalFunctionCall},
        {10, 1, 0.0f, -7.0f, kIllegalFunctionCall},    {32767.5f, 1, {}, {}, kOverflow},
        {40000.0f, 1, {}, {}, kOverflow},
    };
    for (const auto& c : cases) {
        try {
            d.drawEllipse(320, 240, c.radius, c.colour, c.start, c.end);
            ADD_FAILURE() << "no error for radius " << c.radius << " colour " << c.colour;
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.radius;
        }
    }
    EXPECT_TRUE(drawnAround(d, 0, 0).empty());  // nothing drawn by a refused call
    // The limits themselves are accepted.
    EXPECT_NO_THROW(d.drawEllipse(320, 240, 10, -1, 6.2831855f, -6.2831855f));
    EXPECT_NO_THROW(d.drawEllipse(320, 240, 32767.4f, 1));
}

TEST_F(EllipseTest, NonPositiveAspectDrawsTheDiameter) {
    // Never passed by the show; it must not crash and gives a flat outline.
    Points flat;
    for (int x = -20; x <= 20; ++x) flat.insert({x, 0});
    EXPECT_EQ(draw(20, {}, {}, 0.0f), flat);
    EXPECT_EQ(draw(20, {}, {}, -2.0f), flat);
    EXPECT_EQ(draw(20, {}, {}, std::nanf("")), flat);
}

}  // namespace
}  // namespace vt
