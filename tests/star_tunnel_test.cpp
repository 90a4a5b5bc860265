#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/star_tunnel.h"
#include "scenes/middle/zoom_playback.h"
#include "show/show_state.h"

namespace vt {
namespace {

using Pixels = std::array<std::uint8_t, kPixelCount>;

constexpr std::array<int, 9> kZoomSide = {0, 201, 135, 91, 61, 41, 29, 21, 15};

// A test saucer block two pixels wider and taller than the real 25 x 20 one,
// so that its right and bottom edges survive the erase box and show where and
// how it was put.
// Its row 12, the saucer's middle line, is empty so that the lights show.
constexpr int kSaucerW = 27, kSaucerH = 22;
int saucerPattern(int i, int j) { return j == 12 ? 0 : (i + j) % 15 + 1; }

// Fills the picture stores with blocks captured here: zoom image k is a
// square of attribute k, the saucer a diagonal pattern. Leaves the screen clear.
void preparePictures(Device& d, ShowState& s) {
    for (int k = 1; k <= 8; ++k) {
        s.zoomImage[k].assign(kZoomStoreSizes[k], 0.0f);
        const auto side = static_cast<float>(kZoomSide[k] - 1);
        d.fillBox(0, 0, side, side, k);
        d.captureBlock(0, 0, side, side, std::span<float>(s.zoomImage[k]));
    }
    d.clearScreen();
    for (int j = 0; j < kSaucerH; ++j)
        for (int i = 0; i < kSaucerW; ++i)
            d.setPixel(static_cast<float>(i), static_cast<float>(j), saucerPattern(i, j));
    d.captureBlock(0, 0, kSaucerW - 1, kSaucerH - 1, std::span<float>(s.saucerImage));
    d.clearScreen();
}

// Which zoom image covers its square at (250, 200) on this screen, or 0. The
// viewer sees each one at its frame's tick, with the stars of that frame
// drawn over it: nine in ten of its pixels are enough.
int zoomImageShown(const Screen& sc) {
    for (int k = 1; k <= 8; ++k) {
        int own = 0;
        for (int y = 200; y < 200 + kZoomSide[k]; ++y)
            for (int x = 250; x < 250 + kZoomSide[k]; ++x) own += sc.at(x, y) == k;
        if (own * 10 >= kZoomSide[k] * kZoomSide[k] * 9) return k;
    }
    return 0;
}

class StarTunnel : public ::testing::Test {
protected:
    StarTunnel() : d(p) {
        d.setMode();
        preparePictures(d, s);
        // Where the title scene leaves its layout cursor.
        s.sceneX = 101.25f;
        s.sceneY = 300.75f;
    }
    // Runs the scene and returns the zoom images seen, in order of appearance.
    std::vector<int> runWatchingZoom(std::function<void(int)> onImage = {}) {
        std::vector<int> seen;
        p.frameObserver = [&](const Screen& sc, std::int64_t) {
            const int k = zoomImageShown(sc);
            if (k != 0 && (seen.empty() || seen.back() != k)) {
                seen.push_back(k);
                if (onImage) onImage(k);
            }
        };
        runStarTunnelScene(d, s);
        p.frameObserver = nullptr;
        return seen;
    }
    HeadlessPlatform p;
    Device d;
    ShowState s;
};

// The first frame Xor-puts saucerImage centred on the title's last position
// (block at (89, 289) after rounding), then erases the box around it.
TEST_F(StarTunnel, FirstFramePutsTheSaucerImageWhereTheTitleEnded) {
    d.fillBox(80, 280, 130, 320, 5);
    p.addKey(0, "\x1b");
    runStarTunnelScene(d, s);

    std::set<std::pair<int, int>> stars;
    for (int j = 1; j <= 430; ++j)
        stars.insert({roundCoordinate(s.ptX[j] + 250), roundCoordinate(s.ptY[j] + 200)});
    int checked = 0;
    for (int y = 280; y <= 320; ++y) {
        for (int x = 80; x <= 130; ++x) {
            if (stars.count({x, y})) continue;
            const int v = d.screen().at(x, y);
            const int i = x - 89, j = y - 289;
            if (x >= 89 && x <= 113 && y >= 289 && y <= 308) {
                EXPECT_EQ(v, 0) << "erase box " << x << "," << y;
            } else if (i >= 0 && i < kSaucerW && j >= 0 && j < kSaucerH) {
                EXPECT_EQ(v, 5 ^ saucerPattern(i, j)) << "block edge " << x << "," << y;
                ++checked;
            } else {
                EXPECT_EQ(v, 5) << "untouched " << x << "," << y;
            }
        }
    }
    EXPECT_GT(checked, 80);
    EXPECT_EQ(s.lastKey, "\x1b");
    EXPECT_EQ(s.showIndex, 531.0f);  // set-up counter, unchanged by Escape
}

// Escape and "?" end the scene at the end of the frame that read them.
TEST_F(StarTunnel, EscapeAndQuestionMarkEndTheScene) {
    struct Case {
        const char* key;
        float showIndex;
    };
    for (const Case c : {Case{"\x1b", 531.0f}, Case{"?", -1.0f}}) {
        HeadlessPlatform hp;
        Device dev(hp);
        dev.setMode();
        ShowState st;
        preparePictures(dev, st);
        st.sceneX = 300;
        st.sceneY = 330;
        hp.addKey(0.5, c.key);
        runStarTunnelScene(dev, st);
        EXPECT_EQ(st.lastKey, c.key);
        EXPECT_EQ(st.showIndex, c.showIndex) << c.key;
        EXPECT_GT(hp.frameTicks(), 20u) << "ran until the key";
        EXPECT_EQ(hp.pendingKeys(), 0u);
    }
}

// A key starts the playback: smallest image first, each at (250, 200); after
// zoomImage1 the scene ends with nothing in lastKey.
TEST_F(StarTunnel, KeyPlaysTheZoomImagesSmallestFirst) {
    p.addKey(0.2, "a");
    const auto seen = runWatchingZoom();
    EXPECT_EQ(seen, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(s.lastKey, "");
    EXPECT_EQ(s.showIndex, -9.0f);
}

// A key during the playback (an extended one here) starts it over from zoomImage8.
TEST_F(StarTunnel, KeyDuringPlaybackRestartsIt) {
    p.addKey(0.2, "a");
    bool pressed = false;
    const auto seen = runWatchingZoom([&](int k) {
        if (k == 6 && !pressed) {
            p.addKey(p.nowSeconds(), std::string("\0H", 2));
            pressed = true;
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{8, 7, 6, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(s.lastKey, "");
    EXPECT_EQ(s.showIndex, -9.0f);
}

TEST_F(StarTunnel, NeverEndsWithoutAKey) {
    HeadlessPlatform::Options o;
    o.untilNanos = 15 * kNanosPerSecond;
    HeadlessPlatform hp(o);
    Device dev(hp);
    dev.setMode();
    ShowState st;
    preparePictures(dev, st);
    st.sceneX = 20;  // the title's extremes still leave the block on the screen
    st.sceneY = 390;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    hp.frameObserver = [&](const Screen&, std::int64_t) {
        if (hp.frameTicks() < 2) return;  // the first frame is still at the title's position
        minX = std::min(minX, st.sceneX), maxX = std::max(maxX, st.sceneX);
        minY = std::min(minY, st.sceneY), maxY = std::max(maxY, st.sceneY);
    };
    EXPECT_THROW(runStarTunnelScene(dev, st), ProgramEnd);
    EXPECT_GT(hp.frameTicks(), 800u);  // more than one sweep there and back
    EXPECT_GE(minX, 50.0f);
    EXPECT_LE(maxX, 550.0f);
    EXPECT_LT(minX, 60.0f);
    EXPECT_GT(maxX, 540.0f);
    EXPECT_GE(minY, 80.0f);
    EXPECT_LE(maxY, 220.0f);
    EXPECT_GE(st.tunnel.saucerSize, 1.0f);
    EXPECT_LE(st.tunnel.saucerSize, 5.0f);
}

// The picture a frame holds at its frame tick, before the erase box.
TEST_F(StarTunnel, FrameDrawsTheSaucerOrPutsTheBlockWithLights) {
    s.showIndex = 531;  // cruising; all stars sit at the centre (250, 200)
    std::optional<Pixels> held;
    p.frameObserver = [&](const Screen& sc, std::int64_t) {
        if (!held) held = sc.pixels;
    };
    auto at = [&](int x, int y) { return (*held)[static_cast<std::size_t>(y * kScreenWidth + x)]; };

    // A new size: the saucer is drawn (red disc), not the block.
    float prev = 4;
    tunnelFrame(d, s, 300, 150, 5, prev);
    ASSERT_TRUE(held);
    EXPECT_EQ(prev, 5.0f);
    int red = 0;
    for (int y = 145; y <= 155; ++y)
        for (int x = 288; x <= 312; ++x) red += at(x, y) == 12;
    EXPECT_GT(red, 20);
    EXPECT_EQ(at(300 - 12, 150 - 12), 0) << "no block";

    // The same size: the block, Xor-put centred, and lights from x - 11 to x + 11.
    held.reset();
    prev = 5;
    tunnelFrame(d, s, 300, 150, 5, prev);
    ASSERT_TRUE(held);
    EXPECT_EQ(prev, 5.0f);
    EXPECT_EQ(at(288, 138), saucerPattern(0, 0));
    EXPECT_EQ(at(314, 159), saucerPattern(26, 21));
    for (int k = -12; k <= 12; ++k) {
        if (k == -12 || k == 12) {
            EXPECT_EQ(at(300 + k, 150), 0) << k;
        } else {
            EXPECT_NE(at(300 + k, 150), 0) << k;
        }
    }
    // The erase box (288, 138)-(312, 157) follows the tick.
    for (int y = 138; y <= 157; ++y)
        for (int x = 288; x <= 312; ++x) ASSERT_EQ(d.screen().at(x, y), 0) << x << "," << y;
    EXPECT_EQ(d.readPixel(313, 158), saucerPattern(25, 20));
}

// Set-up: five draws per star; direction factors 0.5..1, colours 7, 8, 15.
TEST(TunnelStars, SetUpFillsFiveHundredThirtyStars) {
    HeadlessPlatform p;
    Device d(p);
    ShowState s;
    const std::uint32_t before = d.randomState();
    initTunnelStars(d, s);
    EXPECT_EQ(s.showIndex, 531.0f);
    std::array<int, 16> colours{};
    for (int i = 1; i <= 530; ++i) {
        const double c = std::cos(double(i)), sn = std::sin(double(i));
        if (std::fabs(c) > 0.1) {
            EXPECT_GE(s.ptX2[i] / c, 0.5 - 1e-6) << i;
            EXPECT_LT(s.ptX2[i] / c, 1.0 + 1e-6) << i;
        }
        if (std::fabs(sn) > 0.1) {
            EXPECT_GE(s.ptY2[i] / sn, 0.5 - 1e-6) << i;
            EXPECT_LT(s.ptY2[i] / sn, 1.0 + 1e-6) << i;
        }
        EXPECT_GE(s.ptAux[i], 0.0f);
        EXPECT_LT(s.ptAux[i], 450.0f);
        ASSERT_TRUE(s.ptColor[i] == 7 || s.ptColor[i] == 8 || s.ptColor[i] == 15) << s.ptColor[i];
        ++colours[static_cast<std::size_t>(s.ptColor[i])];
    }
    EXPECT_EQ(s.ptX2[531], 0.0f);
    EXPECT_EQ(s.ptAux[0], 0.0f);
    // Halves and quarters: 7 about 265, 8 and 15 about 132 each.
    EXPECT_NEAR(colours[7], 265, 50);
    EXPECT_NEAR(colours[8], 132, 40);
    EXPECT_NEAR(colours[15], 132, 40);
    HeadlessPlatform rp;
    Device ref(rp);
    ref.setRandomState(before);
    for (int i = 0; i < 530 * 5; ++i) ref.random();
    EXPECT_EQ(d.randomState(), ref.randomState());
}

// One star step: erase at the last plotted offset, plot at the distance before
// this step's 5 % growth; past 500 the factor restarts below 250.
TEST(TunnelStars, StepMovesEachStarOutward) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    ShowState s;
    s.showIndex = 531;
    for (int j = 1; j <= 430; ++j) s.ptColor[j] = 8;  // all at the centre, factor 0
    s.ptX2[1] = 1, s.ptY2[1] = 0, s.ptAux[1] = 100, s.ptColor[1] = 15;
    s.ptX[1] = 40, s.ptY[1] = -30;  // where it was last plotted
    d.setPixel(290, 170, 15);
    s.ptX2[2] = 0, s.ptY2[2] = -1, s.ptAux[2] = 490, s.ptColor[2] = 7;
    stepTunnelStars(d, s);
    EXPECT_EQ(d.readPixel(290, 170), 0);
    EXPECT_EQ(d.readPixel(350, 200), 15);
    EXPECT_FLOAT_EQ(s.ptAux[1], 105.0f);
    EXPECT_EQ(s.ptX[1], 100.0f);
    EXPECT_EQ(d.readPixel(250, 200 - 490), -1);  // off the screen, nothing drawn
    EXPECT_EQ(s.ptY[2], -490.0f);
    EXPECT_LT(s.ptAux[2], 250.0f);  // 514.5 > 500: restarted
    EXPECT_EQ(d.readPixel(250, 200), 8);  // factor 0 stays at the centre
    EXPECT_EQ(s.ptAux[3], 0.0f);
}

// Outside -1..-8 nothing is put and nothing waited; the index still counts down.
TEST(ZoomPlayback, StepShowsTheSelectedImageAndCountsDown) {
    struct Case {
        float index;
        int image;  // 0: none
    };
    for (const Case c : {Case{-1, 8}, Case{-3, 6}, Case{-8, 1}, Case{-9, 0}, Case{-12, 0}}) {
        HeadlessPlatform p;
        Device d(p);
        d.setMode();
        ShowState s;
        preparePictures(d, s);
        s.showIndex = c.index;
        const auto readings = p.clockReadings();
        playZoomStep(d, s);
        EXPECT_EQ(s.showIndex, c.index - 1) << c.index;
        EXPECT_EQ(zoomImageShown(d.screen()), c.image) << c.index;
        EXPECT_EQ(p.clockReadings() > readings, c.image != 0) << c.index;
    }
}

// The wait ends when the clock has moved on, also when it falls back to 0 at midnight.
TEST(ZoomPlayback, ClockStepWaitSurvivesMidnight) {
    for (double start : {43200.0, 86399.99, 86399.95}) {
        HeadlessPlatform::Options o;
        o.startSecondsSinceMidnight = start;
        o.untilNanos = 10 * kNanosPerSecond;
        HeadlessPlatform p(o);
        Device d(p);
        d.setMode();
        waitClockStep(d);
        EXPECT_GT(p.nowSeconds(), 0.0) << start;
        EXPECT_LT(p.nowSeconds(), 0.06) << start;
    }
}

}  // namespace
}  // namespace vt
