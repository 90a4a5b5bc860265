// The final scene end to end on the headless platform: backdrop, set-up,
// the phases, the keys and the credits page.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "final_test_support.h"
#include "platform/headless.h"
#include "scenes/final/final_scene.h"

namespace vt {
namespace {

using finaltest::boxOf;

const KeyText kEscape = "\x1b";
const KeyText kCursorUp = KeyText("\0H", 2);

struct SceneRun {
    explicit SceneRun(double startSeconds = 12 * 3600.0) : p(options(startSeconds)), d(p) {
        d.setMode();
        finaltest::allocateFigureStores(*s);
    }
    static HeadlessPlatform::Options options(double startSeconds) {
        HeadlessPlatform::Options o;
        o.startSecondsSinceMidnight = startSeconds;
        o.untilNanos = 120 * kNanosPerSecond;  // a scene that never ends fails instead of hanging
        return o;
    }
    int at(int x, int y) const { return d.screen().at(x, y); }
    // The ground spots the set-up stored, leftmost (index 199) last.
    int spotCount() const {
        int n = 0;
        for (std::size_t i = 101; i <= 199; ++i)
            if (s->ptY[i] == 404.0f) ++n;
        return n;
    }
    bool sparksUnmoved() const {
        for (std::size_t i = 1; i <= 100; ++i)
            if (s->ptX[i] != 0.0f || s->ptY[i] != 0.0f || s->ptX2[i] < 270.0f) return false;
        return true;
    }
    int row1Pixels(int attribute) const {
        return boxOf(d.screen(), [attribute](int, int y, int a) { return y < 16 && a == attribute; }).count;
    }

    HeadlessPlatform p;
    Device d;
    std::unique_ptr<ShowState> s = std::make_unique<ShowState>();
};

TEST(FinalBackdrop, SkyGroundStonesAndTheNightFlightsStars) {
    SceneRun r;
    for (std::size_t i = 1; i <= 400; ++i) {
        r.s->ptX[i] = static_cast<float>(i % 40) * 16.0f + 3.0f;
        r.s->ptY[i] = static_cast<float>(i / 40) * 47.0f + 2.0f;  // rows down to y 472
        r.s->ptX2[i] = 14.6f;                                       // drawn as 15
    }
    r.s->ptX[1] = 5;  // in the corner the stone strip uses as scratch space
    r.s->ptY[1] = 5;
    drawFinalBackdrop(r.d, *r.s);
    EXPECT_EQ(r.at(300, 100), 1);
    EXPECT_EQ(r.at(300, 475), 0);
    EXPECT_EQ(r.at(5, 5), 15);
    for (std::size_t i = 1; i <= 400; ++i)
        EXPECT_EQ(r.d.readPixel(r.s->ptX[i], r.s->ptY[i]), 15) << i;
    const auto stones = boxOf(r.d.screen(), [](int, int, int a) { return a == 6 || a == 7 || a == 8; });
    EXPECT_GE(stones.minY, 410);
    EXPECT_LE(stones.maxY, 469);
    EXPECT_GT(stones.count, 10000);
    EXPECT_NE(r.at(320, 415), 1);  // the band is stones or gaps, never sky
}

struct FirstKey {
    KeyText key;
    bool credits;
};

TEST(FinalScene, EscapeOrQuestionMarkAsFirstKeyEndsItBeforeAnySparkMoves) {
    const FirstKey cases[] = {{kEscape, false}, {"?", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credits ? "?" : "Escape");
        SceneRun r;
        drawFinalBackdrop(r.d, *r.s);
        r.p.addKey(0.0, c.key);
        r.p.addKey(5.0, "x");  // closes the credits page
        runFinalScene(r.d, *r.s);
        EXPECT_TRUE(r.sparksUnmoved());
        EXPECT_EQ(r.p.pendingKeys(), c.credits ? 0u : 1u);
        EXPECT_EQ(r.p.nowSeconds() >= 5.0, c.credits);
        EXPECT_EQ(r.row1Pixels(4) > 0, c.credits);
        EXPECT_EQ(r.d.screen().textColour, c.credits ? 4 : 15);
        // The set-up picture: green figures, the creature, the tree; no horns yet.
        EXPECT_EQ(r.at(30, 392), 10);
        EXPECT_EQ(r.at(60, 392), 10);
        EXPECT_EQ(r.at(30, 400), 2);
        EXPECT_EQ(r.at(323, 380), 14);
        EXPECT_EQ(r.at(330, 395), 0);
        EXPECT_EQ(r.at(510, 350), 0);
        EXPECT_NE(r.at(27, 382), 12);
        // The state the set-up leaves.
        EXPECT_EQ(r.s->zoomImage[1][1], 30.0f);
        EXPECT_EQ(r.s->zoomImage[1][2], 60.0f);
        EXPECT_EQ(r.s->zoomImage[2][1], 390.0f);
        EXPECT_EQ(r.s->ptX[200], 60.0f);
        EXPECT_EQ(r.s->ptY[200], 377.0f);
        EXPECT_GE(r.spotCount(), 5);
        EXPECT_LE(r.spotCount(), 10);
        EXPECT_EQ(r.s->ptX[199], 100.0f);
    }
}

// A whole run: an extended key starts the swarm, a stray key later does
// nothing, Escape ends the finale. Once at noon, once across midnight.
class FinalSceneRun : public ::testing::TestWithParam<double> {};

TEST_P(FinalSceneRun, SwarmThenToadstoolsRightToLeftThenBlackFiguresWithHorns) {
    SceneRun r(GetParam());
    drawFinalBackdrop(r.d, *r.s);
    const double keyAt = 0.5;
    r.p.addKey(keyAt, kCursorUp);
    r.p.addKey(4.0, "a");
    r.p.addKey(12.0, kEscape);

    // When each toadstool's stem first shows white, by its spot index.
    std::map<std::size_t, double> grewAt;
    double firstSpark = -1;
    ShowState& s = *r.s;
    r.p.frameObserver = [&](const Screen& sc, std::int64_t nanos) {
        const double t = static_cast<double>(nanos) / kNanosPerSecond;
        for (std::size_t m = 101; m <= 200; ++m) {
            if (s.ptY[m] == 0.0f || grewAt.count(m)) continue;
            const int x = roundToInt(s.ptX[m]);
            const int y = roundToInt(s.ptY[m]) + 5;
            if (sc.at(x, y) == 15) grewAt[m] = t;
        }
        if (firstSpark < 0 && std::any_of(s.ptX.begin() + 1, s.ptX.begin() + 101, [](float x) { return x != 0.0f; }))
            firstSpark = t;
    };
    runFinalScene(r.d, s);

    const int spots = r.spotCount();
    ASSERT_GE(spots, 5);
    ASSERT_LE(spots, 10);
    ASSERT_EQ(grewAt.size(), static_cast<std::size_t>(spots + 1));
    // Rightmost spot first (lowest index), then leftwards, the head last.
    std::vector<double> times;
    for (std::size_t m = 200 - static_cast<std::size_t>(spots); m <= 200; ++m) {
        ASSERT_TRUE(grewAt.count(m)) << m;
        times.push_back(grewAt[m]);
    }
    for (std::size_t k = 1; k < times.size(); ++k) EXPECT_GT(times[k] - times[k - 1], 0.3) << k;
    // The swarm starts on the pass after the key and takes about three seconds.
    EXPECT_GE(firstSpark, keyAt);
    EXPECT_LT(firstSpark, keyAt + 0.1);
    EXPECT_GT(times.front() - keyAt, 2.6);
    EXPECT_LT(times.front() - keyAt, 3.3);
    EXPECT_LT(times.back(), 12.0);

    // The head toadstool stands on the second figure.
    EXPECT_EQ(r.at(60, 382), 15);
    EXPECT_TRUE(r.at(60, 376) == 4 || r.at(60, 376) == 15);  // its cap, or a spot on it
    // Every white pixel belongs to one of the toadstools.
    const auto stray = boxOf(r.d.screen(), [&](int x, int y, int a) {
        if (a != 15) return false;
        for (std::size_t m = 200 - static_cast<std::size_t>(spots); m <= 200; ++m) {
            const int tx = roundToInt(s.ptX[m]), ty = roundToInt(s.ptY[m]);
            if (x >= tx - 5 && x <= tx + 5 && y >= ty - 4 && y <= ty + 7) return false;
        }
        return true;
    });
    EXPECT_TRUE(stray.empty()) << stray.minX << "," << stray.minY;

    // The finale: both figures black, the first with red horns.
    EXPECT_EQ(r.at(30, 392), 0);
    EXPECT_EQ(r.at(60, 392), 0);
    EXPECT_EQ(r.at(30, 400), 0);
    EXPECT_EQ(r.at(60, 400), 0);
    for (int y = 382; y <= 386; ++y) {
        const int left = r.at(27, y) == 12 || r.at(28, y) == 12;
        const int right = r.at(32, y) == 12 || r.at(33, y) == 12;
        EXPECT_TRUE(left && right) << y;
    }
    EXPECT_EQ(r.at(28, 386), 12);
    EXPECT_EQ(r.at(27, 382), 12);
    EXPECT_EQ(r.at(32, 386), 12);
    EXPECT_EQ(r.at(33, 382), 12);
    // The swarm is over: every spark has left the screen.
    EXPECT_TRUE(std::all_of(s.ptX2.begin() + 1, s.ptX2.begin() + 101, [](float x) { return x < 0.0f; }));
    EXPECT_EQ(r.p.pendingKeys(), 0u);
    EXPECT_EQ(r.row1Pixels(4), 0);
}

INSTANTIATE_TEST_SUITE_P(StartTimes, FinalSceneRun, ::testing::Values(12 * 3600.0, 86400.0 - 5.0),
                         [](const auto& p) { return "At" + std::to_string(static_cast<long>(p.param)) + "s"; });

TEST(FinalScene, KeysTypedBeforeTheSceneAreReadOnePerPass) {
    SceneRun r;
    drawFinalBackdrop(r.d, *r.s);
    // Both already queued: the first starts the swarm, the second ends the scene one pass later.
    r.p.addKey(0.0, "a");
    r.p.addKey(0.0, kEscape);
    runFinalScene(r.d, *r.s);
    EXPECT_EQ(r.p.pendingKeys(), 0u);
    // Exactly one swarm step: every spark moved 2 left from its start of 270..320.
    for (std::size_t i = 1; i <= 100; ++i) {
        EXPECT_GE(r.s->ptX2[i], 268.0f);
        EXPECT_LT(r.s->ptX2[i], 318.0f);
    }
    EXPECT_FALSE(r.sparksUnmoved());
}

TEST(FinalScene, HornsAreTwoFivePixelStrokesInLightRed) {
    SceneRun r;
    r.d.fillBox(0, 0, 639, 479, 1);
    drawHorns(r.d);
    EXPECT_EQ(boxOf(r.d.screen(), [](int, int, int a) { return a == 12; }).count, 10);
    EXPECT_EQ(boxOf(r.d.screen(), [](int, int, int a) { return a != 1 && a != 12; }).count, 0);
    for (auto [x, y] : {std::pair{28, 386}, {27, 382}, {32, 386}, {33, 382}}) EXPECT_EQ(r.at(x, y), 12);
}

}  // namespace
}  // namespace vt
