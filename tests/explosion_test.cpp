#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/explosion.h"
#include "show/show_state.h"

namespace vt {
namespace {

constexpr float kUnit = 100.0f / 6.0f;

class Explosion : public ::testing::Test {
protected:
    Explosion() : d(p) { d.setMode(); }
    HeadlessPlatform p;
    Device d;
    ShowState s;
};

double distance(int x, int y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// Corners: odd entries at r..5r/3 on the angles 0, 1/3, ..., 6; even ones at
// 1.5r..13r/6, 0.1 radian further on. x and y have separate factors.
TEST_F(Explosion, BurstWritesItsThirtyEightCorners) {
    s.ptX.fill(-7.0f);
    s.ptY.fill(-7.0f);
    const float r = kUnit * 3.0f, cx = 320, cy = 240;
    drawBurst(d, s, r, 12, cx, cy);
    EXPECT_EQ(s.ptX[0], -7.0f);
    EXPECT_EQ(s.ptX[39], -7.0f);
    EXPECT_EQ(s.ptY[39], -7.0f);
    for (int n = 1; n <= 38; ++n) {
        const int step = (n - 1) / 2;
        const bool inner = n % 2 == 1;
        const double angle = step * 20.0 / 60.0 + (inner ? 0.0 : 0.1);
        const double lo = inner ? r : 1.5 * r, hi = inner ? 5.0 * r / 3.0 : 13.0 * r / 6.0;
        const double c = std::cos(angle), sn = std::sin(angle);
        if (std::fabs(c) > 0.2) {
            const double fx = (s.ptX[n] - cx) / c;
            EXPECT_GE(fx, lo - 1e-3) << n;
            EXPECT_LE(fx, hi + 1e-3) << n;
        }
        if (std::fabs(sn) > 0.2) {
            const double fy = (s.ptY[n] - cy) / sn;
            EXPECT_GE(fy, lo - 1e-3) << n;
            EXPECT_LE(fy, hi + 1e-3) << n;
        }
    }
}

// The outline is closed (the fill does not leak) and filled from the centre.
TEST_F(Explosion, BurstIsAClosedFilledStar) {
    const float r = kUnit * 4.0f, cx = 300, cy = 200;
    drawBurst(d, s, r, 4, cx, cy);
    int painted = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const double dist = distance(x, y, cx, cy);
            const int v = d.screen().at(x, y);
            if (dist < 0.95 * r) {
                ASSERT_EQ(v, 4) << x << "," << y;
            }
            if (dist > 13.0 * r / 6.0 + 1.5) {
                ASSERT_EQ(v, 0) << x << "," << y;
            }
            if (v == 4) ++painted;
        }
    }
    EXPECT_GT(painted, 3.14 * r * r);
}

// A centre pixel already in the burst's own attribute stops the fill: the
// first burst then stays an outline.
TEST_F(Explosion, CentreInTheOwnAttributeLeavesAnOutline) {
    d.setPixel(300, 200, 15);
    drawBurst(d, s, kUnit, 15, 300, 200);
    EXPECT_EQ(d.readPixel(305, 200), 0);
    EXPECT_EQ(d.readPixel(300, 195), 0);
    int outline = 0;
    for (int y = 150; y <= 250; ++y)
        for (int x = 250; x <= 350; ++x) outline += d.screen().at(x, y) == 15;
    EXPECT_GT(outline, 60);
    EXPECT_LT(outline, 400);
}

// Eleven silent bursts leave nested rings, white in the middle and dark grey
// outside; four random draws per corner pair.
TEST_F(Explosion, ElevenBurstsLeaveNestedRings) {
    const std::uint32_t before = d.randomState();
    runExplosion(d, s, 300, 200);
    EXPECT_TRUE(p.tones().empty());
    // The centre area is white; every attribute of the sequence shows.
    for (int y = 192; y <= 208; ++y)
        for (int x = 292; x <= 308; ++x) {
            ASSERT_EQ(d.screen().at(x, y), 15) << x << "," << y;
        }
    std::set<int> seen;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) seen.insert(d.screen().at(x, y));
    EXPECT_EQ(seen, (std::set<int>{0, 4, 7, 8, 12, 14, 15}));
    // Along each axis the outermost painted pixel belongs to one of the two
    // grey rings (light grey spikes of the seventh burst can stick out past
    // the dark grey), at least the largest burst's radius away.
    struct Ray {
        int dx, dy;
    };
    for (const Ray ray : {Ray{1, 0}, Ray{-1, 0}, Ray{0, 1}, Ray{0, -1}}) {
        int k = 0;
        while (d.readPixel(static_cast<float>(300 + ray.dx * (k + 1)), static_cast<float>(200 + ray.dy * (k + 1))) > 0) ++k;
        EXPECT_GE(k, 100) << ray.dx << "," << ray.dy;
        const int outer = d.readPixel(static_cast<float>(300 + ray.dx * k), static_cast<float>(200 + ray.dy * k));
        EXPECT_TRUE(outer == 7 || outer == 8) << outer;
    }
    // 11 bursts x 19 steps x 4 draws.
    HeadlessPlatform rp;
    Device ref(rp);
    ref.setRandomState(before);
    for (int i = 0; i < 11 * 19 * 4; ++i) ref.random();
    EXPECT_EQ(d.randomState(), ref.randomState());
}

// The viewer sees every burst: each is a frame of its own, handed to the
// display at its frame tick, one frame after the other (with flashing
// reduced, ten frames after the other); then the last one stands through the
// pause. The pictures are those of the bursts drawn one after the other, in
// both modes.
class ExplosionFrames : public Explosion, public ::testing::WithParamInterface<bool> {};

TEST_P(ExplosionFrames, EachBurstIsAFrameOfItsOwn) {
    s.reduceFlashing = GetParam();
    const std::int64_t burstNanos = (GetParam() ? kGentleFramesPerBurst : 1) * kFrameNanos;
    struct Shown {
        std::array<std::uint8_t, kPixelCount> pixels;
        std::int64_t at;
    };
    std::vector<Shown> shown;
    p.frameObserver = [&](const Screen& sc, std::int64_t at) { shown.push_back({sc.pixels, at}); };
    HeadlessPlatform rp;
    Device ref(rp);
    ref.setMode();
    ShowState rs;
    ref.setRandomState(d.randomState());
    const float x = 300, y = 200;
    runExplosion(d, s, x, y);

    ASSERT_EQ(shown.size(), 11u) << "one picture per burst, none in the pause";
    constexpr struct {
        float units, colour;
    } kBursts[] = {{1, 15}, {2, 14}, {3, 12}, {4, 4}, {5, 7}, {6, 8}, {5, 7}, {4, 4}, {3, 12}, {2, 14}, {1, 15}};
    for (std::size_t k = 0; k < shown.size(); ++k) {
        drawBurst(ref, rs, kUnit * kBursts[k].units, kBursts[k].colour, x, y);
        EXPECT_TRUE(shown[k].pixels == ref.screen().pixels) << "burst " << k + 1 << " as drawn";
        if (k > 0) {
            EXPECT_FALSE(shown[k].pixels == shown[k - 1].pixels) << "burst " << k + 1 << " is a new picture";
            EXPECT_EQ(shown[k].at - shown[k - 1].at, burstNanos) << "burst " << k + 1 << " a burst's frames later";
        }
    }
    EXPECT_TRUE(shown.back().pixels == d.screen().pixels) << "the last burst stands through the pause";
    EXPECT_GT(p.nowNanos() - shown.back().at - (burstNanos - kFrameNanos), kNanosPerSecond / 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExplosionFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Gentle" : "AsItIs"; });

// The closing pause, after the last burst's frame, waits for the clock to
// move on by more than a tenth of a second (its readings step by about
// 0.055 s), also across midnight.
TEST(ExplosionPause, LastsATenthAlsoAcrossMidnight) {
    for (double start : {43200.0, 86399.97}) {
        HeadlessPlatform::Options o;
        o.startSecondsSinceMidnight = start;
        o.untilNanos = 10 * kNanosPerSecond;  // a wait that missed midnight ends the run
        HeadlessPlatform p(o);
        Device d(p);
        d.setMode();
        ShowState s;
        runExplosion(d, s, 300, 200);
        const double bursts = 11.0 * static_cast<double>(kFrameNanos) / kNanosPerSecond;
        EXPECT_GT(p.nowSeconds() - bursts, 0.1 - 0.056) << start;
        EXPECT_LT(p.nowSeconds() - bursts, 0.1 + 0.056) << start;
    }
}

}  // namespace
}  // namespace vt
