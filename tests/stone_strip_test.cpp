#include <gtest/gtest.h>

#include <cstdint>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/stone_strip.h"

namespace vt {
namespace {

constexpr std::uint32_t kMul = 0xFD43FD, kAdd = 0xC39EC3, kMask = 0xFFFFFF;

// State to set so that the n-th following random() returns target / 2^24.
std::uint32_t stateBefore(std::uint32_t target, int n) {
    std::uint32_t inv = kMul;  // inverse of the odd multiplier modulo 2^24
    for (int i = 0; i < 5; ++i) inv = (inv * (2u - kMul * inv)) & kMask;
    std::uint32_t s = target;
    for (int i = 0; i < n; ++i) s = ((s - kAdd) * inv) & kMask;
    return s;
}

// Sky above, black ground from 420, and a star in the scratch corner.
void paintBackdrop(Device& d) {
    d.fillBox(0, 0, 640, 480, 1);
    d.fillBox(0, 420, 640, 480, 0);
    d.setPixel(5, 5, 15);
}

TEST(StoneStrip, StaysInItsBandAndLeavesTheCornerInSky) {
    for (std::uint32_t state : {0x050000u, 0x123456u, 0xABCDEFu, 0x000001u}) {
        HeadlessPlatform p;
        Device d(p);
        d.setMode();
        paintBackdrop(d);
        d.setRandomState(state);
        drawStoneStrip(d);
        const Screen& sc = d.screen();
        int stonePixels = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const int v = sc.at(x, y);
                if (x <= 10 && y <= 10) {
                    ASSERT_EQ(v, 1) << x << "," << y << " state " << state;
                } else if (y < 410 || y > 469) {
                    ASSERT_EQ(v, y < 420 ? 1 : 0) << x << "," << y << " state " << state;
                } else {
                    // And of stone 7/8 with texture 6/8, or of the background.
                    ASSERT_TRUE(v == 0 || v == 1 || v == 6 || v == 8) << x << "," << y << " = " << v;
                    if (v == 6 || v == 8) ++stonePixels;
                }
            }
        }
        EXPECT_GT(stonePixels, 10000) << state;
    }
}

// The 101st draw (after the 100 of the texture) sets the column step; the
// loose pixels fill the right end only when the first column past 630 is
// below 637.
TEST(StoneStrip, LoosePixelsOnlyWhenTheLastColumnStopsShort) {
    struct Case {
        std::uint32_t draw;  // 24-bit value of the column step's random()
        bool loose;
        const char* what;
    };
    const Case cases[] = {
        {5592405, true, "step 8: columns end at 624, 632"},
        {2796203, false, "step 7.5: columns reach 630, then 637.5"},
        {14065500, false, "step ~9.515: columns end at ~628, then ~637.5"},
    };
    for (const Case& c : cases) {
        HeadlessPlatform p;
        Device d(p);
        d.setMode();
        paintBackdrop(d);
        d.setRandomState(stateBefore(c.draw, 101));
        drawStoneStrip(d);
        // Column 639 is never inside a stone: texture pixels there are loose ones.
        int texture = 0;
        for (int y = 410; y <= 460; ++y) {
            const int v = d.readPixel(639, static_cast<float>(y));
            if (v == 6 || v == 8) ++texture;
        }
        EXPECT_EQ(texture, c.loose ? 51 : 0) << c.what;
    }
}

TEST(StoneStrip, StateBeforeHitsTheChosenDraw) {
    HeadlessPlatform p;
    Device d(p);
    d.setRandomState(stateBefore(5592405, 3));
    d.random();
    d.random();
    EXPECT_EQ(d.random(), 5592405.0f / 16777216.0f);
}

}  // namespace
}  // namespace vt
