#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/night_flight.h"
#include "show/show_state.h"

namespace vt {
namespace {

using Pixels = std::array<std::uint8_t, kPixelCount>;

int at(const Pixels& px, int x, int y) { return px[static_cast<std::size_t>(y * kScreenWidth + x)]; }

class NightFlight : public ::testing::Test {
protected:
    NightFlight() : d(p) { d.setMode(); }

    // The screen at the first service point of each loop frame, by the
    // number of frames ticked before it.
    std::map<std::uint64_t, Pixels> runKeepingFrames() {
        std::map<std::uint64_t, Pixels> frames;
        p.frameObserver = [&](const Screen& sc, std::int64_t) { frames.try_emplace(p.frameTicks(), sc.pixels); };
        runNightFlightScene(d, s);
        p.frameObserver = nullptr;
        return frames;
    }

    HeadlessPlatform p;
    Device d;
    ShowState s;
};

// Saucer colours (red disc, blue rim) and explosion colours below the text row.
void expectOnlyTheFirstSaucer(const Pixels& px) {
    int saucer = 0;
    for (int y = 16; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int v = at(px, x, y);
            if (v != 4 && v != 9 && v != 12 && v != 14) continue;
            EXPECT_LE(x, 17) << "saucer centred on x 5 reaches x 17: " << x << "," << y << " = " << v;
            EXPECT_GE(y, 150);
            EXPECT_LE(y, 250);
            ++saucer;
        }
    }
    EXPECT_GT(saucer, 40);
}

// Escape or "?" as the very first key: the saucer is drawn once at
// (5, riderY) and the scene ends in that frame, without the explosion.
TEST_F(NightFlight, EscapeOrQuestionMarkAsFirstKeyEndsAtOnce) {
    for (const char* key : {"\x1b", "?"}) {
        HeadlessPlatform hp;
        Device dev(hp);
        dev.setMode();
        ShowState st;
        const bool credits = std::string(key) == "?";
        hp.addKey(0.3, key);
        if (credits) hp.addKey(100, "x");  // closes the credits page
        std::optional<Pixels> last;
        hp.frameObserver = [&](const Screen& sc, std::int64_t) { last = sc.pixels; };
        runNightFlightScene(dev, st);
        ASSERT_TRUE(last);
        expectOnlyTheFirstSaucer(*last);
        EXPECT_GE(hp.frameTicks(), 18u) << "flew until the key";
        EXPECT_EQ(dev.screen().textColour, credits ? 4 : 15) << key;
        EXPECT_EQ(hp.pendingKeys(), 0u);
        for (auto v : dev.screen().pixels) ASSERT_EQ(v, 0) << "cleared on return";
        EXPECT_EQ(dev.screen().palette[6], (Rgb6{12, 11, 10}));
    }
}

// The first key starts the chase; the saucer reaches the rider in the 60th
// chase frame and the explosion ends the scene. Other keys change nothing;
// Escape or "?" end it at once; credits follow only for "?" read in the
// scene's last poll.
TEST_F(NightFlight, ChaseEndsInTheExplosionOfTheSixtiethFrame) {
    // The first key comes at time 0, so the chase starts in loop frame 1; the
    // second is pressed in the given chase frame.
    struct Case {
        const char* key;  // second key, or nullptr
        std::uint64_t frame;
        bool explosion, credits;
    };
    const Case cases[] = {
        {nullptr, 0, true, false},
        {"?", 60, true, true},
        {"b", 30, true, false},
        {"?", 30, false, true},
        {"\x1b", 59, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key ? c.key : "none") + " in frame " + std::to_string(c.frame));
        auto hp = std::make_unique<HeadlessPlatform>();
        Device dev(*hp);
        dev.setMode();
        ShowState st;
        hp->addKey(0, "a");
        if (c.credits) hp->addKey(1000, "x");
        bool pressed = false;
        std::optional<Pixels> explosion;  // its last burst: the rings
        std::uint64_t explosionTicks = 0;  // frames ticked before its first yellow burst
        hp->frameObserver = [&](const Screen& sc, std::int64_t) {
            // Pressed as the frame before is shown: the poll of frame c.frame reads it.
            if (c.key && !pressed && hp->frameTicks() + 2 == c.frame) {
                hp->addKey(hp->nowSeconds(), c.key);
                pressed = true;
            }
            int yellow = 0;
            for (auto v : sc.pixels) yellow += v == 14;
            if (yellow > 1000) {
                if (!explosion) explosionTicks = hp->frameTicks();
                explosion = sc.pixels;
            }
        };
        runNightFlightScene(dev, st);
        EXPECT_EQ(explosion.has_value(), c.explosion);
        EXPECT_EQ(dev.screen().textColour, c.credits ? 4 : 15);
        EXPECT_EQ(hp->pendingKeys(), 0u);
        if (c.explosion) {
            // Frames 1 to 59 ticked; in the 60th the first (white) burst is a
            // frame of its own, and the second, yellow, the next.
            EXPECT_EQ(explosionTicks, 60u) << "frames 1 to 59 ticked, the 60th exploded";
            // White core centred on the rider block's top-left corner (300, riderY).
            double sx = 0, sy = 0;
            int n = 0;
            for (int y = 120; y < 300; ++y)
                for (int x = 250; x < 350; ++x)
                    if (at(*explosion, x, y) == 15) sx += x, sy += y, ++n;
            ASSERT_GT(n, 500);
            EXPECT_NEAR(sx / n, 300.0, 4.0);
            EXPECT_GE(sy / n, 156.0);
            EXPECT_LE(sy / n, 246.0);
        } else {
            EXPECT_EQ(hp->frameTicks(), c.frame);
        }
    }
}

// Each frame puts the strip two pixels further right and the three columns
// that left at the right edge back at columns 1 to 3.
TEST_F(NightFlight, StripScrollsRightByTwoAndWraps) {
    p.addKey(0.2, "\x1b");
    const auto frames = runKeepingFrames();
    ASSERT_TRUE(frames.count(4) && frames.count(5));
    const Pixels& a = frames.at(4);
    const Pixels& b = frames.at(5);
    int forest = 0;
    for (int y = 365; y <= 470; ++y) {
        ASSERT_EQ(at(b, 0, y), at(a, 0, y));
        for (int x = 4; x <= 639; ++x) {
            ASSERT_EQ(at(b, x, y), at(a, x - 2, y)) << x << "," << y;
            forest += at(a, x, y) != 1;
        }
        for (int x = 1; x <= 3; ++x) ASSERT_EQ(at(b, x, y), at(a, x + 636, y)) << x << "," << y;
    }
    EXPECT_GT(forest, 20000);
}

// A star that drifts past x 650 continues at x 1: after more than 325
// frames every star has wrapped, so all lie on odd whole columns 1..649.
// The colours follow the height rules; the rider frames sit in ptY2, ptAux.
TEST_F(NightFlight, StarsWrapToColumnOne) {
    p.addKey(5.6, "\x1b");
    runNightFlightScene(d, s);
    for (int j = 1; j <= 400; ++j) {
        const float x = s.ptX[j], y = s.ptY[j], c = s.ptX2[j];
        ASSERT_EQ(x, std::floor(x)) << j;
        ASSERT_EQ(static_cast<int>(x) % 2, 1) << j;
        ASSERT_GE(x, 1.0f);
        ASSERT_LE(x, 649.0f);
        ASSERT_GE(y, 0.0f);
        ASSERT_LT(y, 350.0f);
        if (y < 100) {
            EXPECT_EQ(c, 15.0f) << j;
        }
        if (y >= 250 && y < 300) {
            EXPECT_EQ(c, 7.0f) << j;
        }
        EXPECT_TRUE(c == 0 || c == 7 || c == 8 || c == 15) << c;
    }
    for (const float* store : {s.ptY2.data(), s.ptAux.data()}) {
        std::uint16_t wh[2];
        std::memcpy(wh, store, sizeof wh);
        EXPECT_EQ(wh[0], 57);
        EXPECT_EQ(wh[1], 42);
    }
}

TEST_F(NightFlight, NeverEndsWithoutAKey) {
    HeadlessPlatform::Options o;
    o.untilNanos = 20 * kNanosPerSecond;
    HeadlessPlatform hp(o);
    Device dev(hp);
    dev.setMode();
    ShowState st;
    EXPECT_THROW(runNightFlightScene(dev, st), ProgramEnd);
    EXPECT_GE(hp.frameTicks(), 1199u);
}

}  // namespace
}  // namespace vt
