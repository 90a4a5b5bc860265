// The spark swarm and the toadstool of the final scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/fmath.h"
#include "final_test_support.h"
#include "platform/headless.h"
#include "scenes/final/spark_swarm.h"
#include "scenes/final/toadstool.h"

namespace vt {
namespace {

using finaltest::boxOf;
using finaltest::randomStateAfter;

class FinalSwarm : public ::testing::Test {
protected:
    void SetUp() override {
        d.setMode();
        d.fillBox(0, 0, 639, 479, 1);
    }
    int at(int x, int y) const { return d.screen().at(x, y); }

    HeadlessPlatform p;
    Device d{p};
    ShowState s;
};

TEST_F(FinalSwarm, ASparkAimedAtSomethingButSkyIsSkippedYetItsOldPixelIsRepainted) {
    d.fillBox(400, 380, 400, 400, 5);  // in the way of every spark
    for (std::size_t i = 1; i <= 100; ++i) {
        s.ptX2[i] = 402;
        s.ptY2[i] = 0;  // no wave: the target is y 390..392
        s.ptX[i] = static_cast<float>(i);
        s.ptY[i] = 10;
        d.setPixel(s.ptX[i], s.ptY[i], 7);
    }
    float done = 0;
    stepSwarm(d, s, done);
    EXPECT_EQ(done, 0.0f);
    for (std::size_t i = 1; i <= 100; ++i) {
        EXPECT_EQ(s.ptX2[i], 400.0f);
        EXPECT_EQ(at(static_cast<int>(i), 10), 1) << i;  // painted sky although it was grey
        EXPECT_EQ(s.ptX[i], static_cast<float>(i));        // not drawn, keeps its old position
        EXPECT_EQ(s.ptY[i], 10.0f);
    }
    EXPECT_TRUE(boxOf(d.screen(), [](int, int, int a) { return a == 14; }).empty());
    EXPECT_TRUE(boxOf(d.screen(), [](int x, int y, int a) {
                    return x == 400 && y >= 380 && y <= 400 && a != 5;
                }).empty());
}

TEST_F(FinalSwarm, ASparkOverSkyIsDrawnYellowOnItsWave) {
    for (std::size_t i = 1; i <= 100; ++i) {
        s.ptX2[i] = 3.0f * static_cast<float>(i) + 2.0f;  // every spark in its own column
        s.ptY2[i] = 10.0f * fsin(static_cast<float>(i));
    }
    const std::uint32_t state = d.randomState();
    float done = 0;
    stepSwarm(d, s, done);
    EXPECT_EQ(d.randomState(), randomStateAfter(state, 100));
    for (std::size_t i = 1; i <= 100; ++i) {
        SCOPED_TRACE(i);
        const float x = 3.0f * static_cast<float>(i);
        ASSERT_EQ(s.ptX[i], x);
        const float wave = 390.0f + s.ptY2[i] * fsin(x / 100.0f);
        EXPECT_GE(s.ptY[i], wave - 0.001f);
        EXPECT_LT(s.ptY[i], wave + 3.0f);
        EXPECT_EQ(d.readPixel(s.ptX[i], s.ptY[i]), 14);
    }
    // The recorded (0, 0) start of each spark was painted sky.
    EXPECT_EQ(at(0, 0), 1);
}

struct Crossing {
    float startX;   // of spark 5; the others stand at 300
    float flagIn;   // swarmDone before the call
    bool ends;
};

TEST_F(FinalSwarm, CrossingMinus50EndsTheSwarmAtOnceAndLeavesLaterSparksUnmoved) {
    const Crossing cases[] = {{-49, 0, true}, {-48, 0, false}, {-48.5f, 0, true}, {-48, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startX);
        for (std::size_t i = 1; i <= 100; ++i) {
            s.ptX2[i] = 300;
            s.ptX[i] = 0;
            s.ptY[i] = 0;
        }
        s.ptX2[5] = c.startX;
        float done = c.flagIn;
        const std::uint32_t state = d.randomState();
        stepSwarm(d, s, done);
        EXPECT_EQ(done, c.ends ? 1.0f : c.flagIn);  // never cleared
        EXPECT_EQ(s.ptX2[5], c.startX - 2.0f);
        for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(s.ptX2[i], 298.0f);
        for (std::size_t i = 6; i <= 100; ++i) {
            EXPECT_EQ(s.ptX2[i], c.ends ? 300.0f : 298.0f) << i;
            if (c.ends) {
                EXPECT_EQ(s.ptX[i], 0.0f) << i;
            }
        }
        EXPECT_EQ(d.randomState(), randomStateAfter(state, c.ends ? 4 : 100));
    }
}

TEST_F(FinalSwarm, TheSwarmCrossesTheScreenIn161To185StepsAndLeavesOnlyColumnZero) {
    for (std::uint32_t seed : {0x050000u, 0x3FF000u, 0x000000u, 0xC0FFEEu}) {
        SCOPED_TRACE(seed);
        d.fillBox(0, 0, 639, 479, 1);
        d.setRandomState(seed);
        for (std::size_t i = 1; i <= 100; ++i) {
            s.ptX[i] = 0;
            s.ptY[i] = 0;
            s.ptX2[i] = d.random() * 50.0f + 270.0f;
            s.ptY2[i] = 10.0f * fsin(static_cast<float>(i));
        }
        float done = 0;
        int steps = 0;
        while (done == 0.0f && steps < 1000) {
            stepSwarm(d, s, done);
            ++steps;
        }
        EXPECT_GE(steps, 161);
        EXPECT_LE(steps, 185);
        EXPECT_TRUE(std::all_of(s.ptX2.begin() + 1, s.ptX2.begin() + 101, [](float x) { return x < 0.0f; }));
        // Every spark erased its pixel as it moved on, except those last drawn in column 0.
        const auto yellow = boxOf(d.screen(), [](int, int, int a) { return a == 14; });
        if (!yellow.empty()) {
            EXPECT_EQ(yellow.minX, 0);
            EXPECT_EQ(yellow.maxX, 0);
        }
        // The cloud stays near the ground line: nothing but sky and sparks was drawn.
        EXPECT_TRUE(boxOf(d.screen(), [](int, int, int a) { return a != 1 && a != 14; }).empty());
    }
}

// --- drawToadstool ----------------------------------------------------------

TEST_F(FinalSwarm, ToadstoolDrawsRandomThirtyTimesAndStaysInsideItsOutline) {
    for (std::uint32_t seed : {0x050000u, 0x000000u, 0x7FFFFFu, 0x123456u, 0xFFFFFFu, 0x00FF00u}) {
        SCOPED_TRACE(seed);
        d.fillBox(0, 0, 639, 479, 1);
        d.setRandomState(seed);
        drawToadstool(d, 200, 404);
        EXPECT_EQ(d.randomState(), randomStateAfter(seed, 30));
        // The red fill does not leak: the 3.14 arc closes on the lower edge.
        const auto box = finaltest::boxNotOf(d.screen(), 1);
        EXPECT_GE(box.minX, 195);
        EXPECT_LE(box.maxX, 205);
        EXPECT_GE(box.minY, 400);
        EXPECT_LE(box.maxY, 411);
        EXPECT_EQ(at(195, 404), 4);  // both ends of the lower edge
        EXPECT_EQ(at(205, 404), 4);
        EXPECT_TRUE(at(200, 400) == 4 || at(200, 400) == 15);  // top of the cap, or a spot
        for (int y = 405; y <= 410; ++y) EXPECT_EQ(at(200, y), 15) << y;  // the stem below the cap
        EXPECT_EQ(at(200, 411), 15);
        // The cap is red apart from a few white spots, within 4 of x and 1 of y - 2.5.
        int red = 0;
        for (int y = 400; y <= 403; ++y)
            for (int x = 195; x <= 205; ++x) {
                if (at(x, y) == 4) ++red;
                if (at(x, y) == 15) {
                    EXPECT_GE(x, 196);
                    EXPECT_LE(x, 204);
                    EXPECT_LE(y, 402);
                }
            }
        EXPECT_GE(red, 20);
        EXPECT_TRUE(boxOf(d.screen(), [](int, int, int a) { return a != 1 && a != 4 && a != 15; }).empty());
    }
}

}  // namespace
}  // namespace vt
