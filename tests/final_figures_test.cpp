// Stick figures, the hunched creature and the bare tree of the final scene.
#include <gtest/gtest.h>

#include <vector>

#include "final_test_support.h"
#include "platform/headless.h"
#include "scenes/final/bare_tree.h"
#include "scenes/final/creature.h"
#include "scenes/final/stick_figures.h"

namespace vt {
namespace {

using finaltest::boxNotOf;
using finaltest::randomStateAfter;

class FinalFigures : public ::testing::Test {
protected:
    void SetUp() override {
        d.setMode();
        finaltest::allocateFigureStores(s);
    }
    void fill(int attribute) { d.fillBox(0, 0, 639, 479, attribute); }
    int at(int x, int y) const { return d.screen().at(x, y); }

    HeadlessPlatform p;
    Device d{p};
    ShowState s;
};

// --- drawStickFigure ------------------------------------------------------

struct FigureColours {
    float colour;
    int outline;  // head, ears, body, hips, legs
    int detail;   // eyes, mouth, ear strokes: five times the colour
};

TEST_F(FinalFigures, StickFigureDrawsOutlineInTheColourAndDetailsInFiveTimesIt) {
    const FigureColours cases[] = {{2, 2, 10}, {0, 0, 0}, {1, 1, 5}, {3, 3, 15}, {1.5f, 2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        fill(7);
        drawStickFigure(d, 30, 390, c.colour);
        // Head rim, near ear, body, hips, both feet.
        for (auto [x, y] : {std::pair{35, 390}, {30, 385}, {25, 390}, {30, 400}, {25, 405}, {20, 412}, {40, 412}})
            EXPECT_EQ(at(x, y), c.outline) << x << "," << y;
        // Eye rims, mouth, the ear strokes (which cover the outer ear pixel).
        for (auto [x, y] : {std::pair{29, 389}, {27, 389}, {31, 389}, {33, 389}, {30, 392}, {23, 388}, {23, 390},
                            {23, 392}, {37, 388}, {37, 392}})
            EXPECT_EQ(at(x, y), c.detail) << x << "," << y;
        // Eye centres and the space between head and mouth are left alone.
        EXPECT_EQ(at(28, 389), 7);
        EXPECT_EQ(at(32, 389), 7);
        EXPECT_EQ(at(30, 391), 7);
        // Nothing outside the figure: x 20..40, y 385..412.
        const auto box = boxNotOf(d.screen(), 7);
        EXPECT_EQ(box.minX, 20);
        EXPECT_EQ(box.maxX, 40);
        EXPECT_EQ(box.minY, 385);
        EXPECT_EQ(box.maxY, 412);
    }
}

// --- drawStickFigureArms --------------------------------------------------

struct ArmPose {
    float pose;
    std::vector<std::pair<int, int>> pixels;  // both ends of each line and the joint
    int count;
};

TEST_F(FinalFigures, ArmsOfEachPoseAndNoneForOtherValues) {
    const ArmPose cases[] = {
        {0, {{31, 398}, {42, 403}, {18, 403}}, 25},  // lowered, joint at x + 1
        {1, {{30, 398}, {42, 393}, {18, 393}}, 25},  // raised
        {3, {{18, 398}, {30, 398}, {42, 398}}, 25},  // level
        {2, {}, 0},
        {0.5f, {}, 0},
        {4, {}, 0},
        {-1, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pose);
        fill(1);
        drawStickFigureArms(d, 30, 390, c.pose, 2);
        for (auto [x, y] : c.pixels) EXPECT_EQ(at(x, y), 2) << x << "," << y;
        EXPECT_EQ(boxNotOf(d.screen(), 1).count, c.count);
    }
}

// --- animateStickFigures --------------------------------------------------

class AnimateFigures : public FinalFigures {
protected:
    void SetUp() override {
        FinalFigures::SetUp();
        fill(1);
        for (std::size_t i = 1; i <= 2; ++i) {
            s.zoomImage[1][i] = 30.0f * static_cast<float>(i);
            s.zoomImage[2][i] = 390;
            s.zoomImage[3][i] = 2;
            s.zoomImage[4][i] = 0.5f * static_cast<float>(i);
        }
    }
    // The pose the next two draws from `state` give.
    static float poseFrom(std::uint32_t state) {
        const float r1 = static_cast<float>(randomStateAfter(state, 1)) / 16777216.0f;
        const float r2 = static_cast<float>(randomStateAfter(state, 2)) / 16777216.0f;
        return floorToInt(r1 * 2.0f) * (2.0f * floorToInt(r2 * 2.0f) + 1.0f);
    }
};

TEST_F(AnimateFigures, BothFiguresChangeOnTheFirstCallFirstBeforeSecond) {
    // Seeds chosen so that between them every pose appears for each figure.
    for (std::uint32_t seed : {0x050000u, 0x123456u, 0xABCDEFu, 0x000001u, 0x777777u, 0xFEDCBAu}) {
        SCOPED_TRACE(seed);
        d.setRandomState(seed);
        s.zoomImage[4][1] = 0.5f;
        s.zoomImage[4][2] = 1.0f;
        const float before = d.clockSeconds();
        animateStickFigures(d, s, 0);
        EXPECT_EQ(d.randomState(), randomStateAfter(seed, 4));
        EXPECT_EQ(s.zoomImage[3][1], poseFrom(seed));
        EXPECT_EQ(s.zoomImage[3][2], poseFrom(randomStateAfter(seed, 2)));
        for (std::size_t i = 1; i <= 2; ++i) {
            EXPECT_GE(s.zoomImage[4][i], before);
            EXPECT_LE(s.zoomImage[4][i], d.clockSeconds());
        }
        EXPECT_LE(s.zoomImage[4][1], s.zoomImage[4][2]);
        // Drawn green, with the light green face.
        EXPECT_EQ(at(30, 392), 10);
        EXPECT_EQ(at(60, 392), 10);
        EXPECT_EQ(at(30, 400), 2);
        p.advanceSeconds(1.0);
    }
}

TEST_F(AnimateFigures, WaitsMoreThanATenthOfASecondBetweenChanges) {
    animateStickFigures(d, s, 0);
    const std::uint32_t state = d.randomState();
    const float pose1 = s.zoomImage[3][1];
    p.advanceSeconds(0.05);
    animateStickFigures(d, s, 0);
    EXPECT_EQ(d.randomState(), state);
    EXPECT_EQ(s.zoomImage[3][1], pose1);
    p.advanceSeconds(0.1);
    animateStickFigures(d, s, 0);
    EXPECT_EQ(d.randomState(), randomStateAfter(state, 4));
}

TEST_F(AnimateFigures, OldArmsAreErasedInSkyAndTheFigureRedrawnOverThem) {
    fill(0);
    // Figure 1 shows level arms in green; its new pose is drawn after they are
    // painted out in attribute 1.
    s.zoomImage[3][1] = 3;
    drawStickFigureArms(d, 30, 390, 3, 2);
    drawStickFigure(d, 30, 390, 2);
    d.setRandomState(0x123456);
    animateStickFigures(d, s, 0);
    const float pose = s.zoomImage[3][1];
    // (18, 398) and (42, 398) belong to the level arms only.
    const int expected = pose == 3.0f ? 2 : 1;
    EXPECT_EQ(at(18, 398), expected);
    EXPECT_EQ(at(42, 398), expected);
    // The body pixel under the arm line is body again, not sky.
    EXPECT_EQ(at(30, 398), 2);
    EXPECT_EQ(at(29, 398), 2);
}

TEST_F(AnimateFigures, AfterTheLastToadstoolTheFiguresAreBlack) {
    drawStickFigure(d, 30, 390, 2);
    drawStickFigure(d, 60, 390, 2);
    animateStickFigures(d, s, 1);
    for (int x : {30, 60}) {
        EXPECT_EQ(at(x, 392), 0);      // mouth
        EXPECT_EQ(at(x + 5, 390), 0);  // head
        EXPECT_EQ(at(x, 400), 0);      // body
        EXPECT_EQ(at(x - 7, 388), 0);  // ear stroke
    }
}

TEST(AnimateFiguresAtMidnight, TheClockPassingMidnightDoesNotStopTheArms) {
    HeadlessPlatform::Options o;
    o.startSecondsSinceMidnight = 86400.0 - 0.2;
    HeadlessPlatform p(o);
    Device d(p);
    d.setMode();
    ShowState s;
    finaltest::allocateFigureStores(s);
    for (std::size_t i = 1; i <= 2; ++i) {
        s.zoomImage[1][i] = 30.0f * static_cast<float>(i);
        s.zoomImage[2][i] = 390;
        s.zoomImage[4][i] = d.clockSeconds();  // just before midnight
    }
    ASSERT_GT(s.zoomImage[4][1], 86399.0f);
    p.advanceSeconds(0.4);  // now a little past midnight: the reading is below the stored one
    ASSERT_LT(d.clockSeconds(), 1.0f);
    const std::uint32_t state = d.randomState();
    animateStickFigures(d, s, 0);
    EXPECT_EQ(d.randomState(), randomStateAfter(state, 4));
    EXPECT_LT(s.zoomImage[4][1], 1.0f);
    EXPECT_LT(s.zoomImage[4][2], 1.0f);
}

// --- drawCreature -----------------------------------------------------------

TEST_F(FinalFigures, CreatureSpansItsBoxWithAYellowEyeInAnyColour) {
    for (float colour : {0.0f, 2.0f}) {
        SCOPED_TRACE(colour);
        fill(1);
        drawCreature(d, 300, 390, colour);
        const auto box = boxNotOf(d.screen(), 1);
        EXPECT_EQ(box.minX, 312);  // the arms
        EXPECT_EQ(box.maxX, 346);  // the hair
        EXPECT_EQ(box.minY, 377);  // the hair
        EXPECT_EQ(box.maxY, 412);  // the feet
        EXPECT_EQ(at(323, 380), 14);
        const int c = static_cast<int>(colour);
        EXPECT_EQ(at(330, 395), c);  // body, filled
        EXPECT_EQ(at(328, 388), c);  // neck, filled
        EXPECT_EQ(at(325, 382), c);  // head ring
        EXPECT_EQ(at(317, 383), c);  // tip of the nose
        // Only the colour and the eye are drawn.
        const auto others =
            finaltest::boxOf(d.screen(), [c](int, int, int a) { return a != 1 && a != c && a != 14; });
        EXPECT_TRUE(others.empty());
        EXPECT_EQ(finaltest::boxOf(d.screen(), [](int, int, int a) { return a == 14; }).count, 1);
    }
}

TEST_F(FinalFigures, CreatureLeavesTheRandomStateAlone) {
    fill(1);
    const std::uint32_t state = d.randomState();
    drawCreature(d, 300, 390, 0);
    EXPECT_EQ(d.randomState(), state);
}

// --- drawBareTree -----------------------------------------------------------

TEST_F(FinalFigures, BareTreeStaysInItsBoundsAndDrawsRandomExactly43Times) {
    for (std::uint32_t k = 0; k < 200; ++k) {
        const std::uint32_t seed = (k * 0x9E3779u + 0x050000u) & 0xFFFFFFu;
        SCOPED_TRACE(seed);
        fill(1);
        d.setRandomState(seed);
        drawBareTree(d);
        ASSERT_EQ(d.randomState(), randomStateAfter(seed, 43));
        const auto box = boxNotOf(d.screen(), 1);
        ASSERT_GE(box.minX, 480);
        ASSERT_LE(box.maxX, 541);
        ASSERT_GE(box.minY, 250);
        ASSERT_LE(box.maxY, 410);
        // The trunk is solid, and the twigs reach out on both sides.
        ASSERT_TRUE(finaltest::boxOf(d.screen(), [](int x, int y, int a) {
                        return x >= 500 && x <= 520 && y >= 270 && y <= 410 && a != 0;
                    }).empty());
        ASSERT_LE(box.minX, 495);
        ASSERT_GE(box.maxX, 525);
        ASSERT_TRUE(finaltest::boxOf(d.screen(), [](int, int, int a) { return a != 0 && a != 1; }).empty());
    }
}

}  // namespace
}  // namespace vt
