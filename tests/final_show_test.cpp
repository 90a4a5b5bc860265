// The whole show end to end on the headless platform, with a key for each
// scene sent shortly after the scene starts; the final scene's part of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "final_test_support.h"
#include "platform/headless.h"
#include "show/show.h"

namespace vt {
namespace {

using finaltest::boxOf;

struct ShowRun {
    // Keys pressed `delay` seconds after the phase named is entered.
    struct Cue {
        std::string phase;
        double delay;
        KeyText key;
    };

    explicit ShowRun(std::vector<Cue> cues) : p(options()), d(p), cues_(std::move(cues)) {}
    static HeadlessPlatform::Options options() {
        HeadlessPlatform::Options o;
        o.untilNanos = 900 * kNanosPerSecond;  // a show that hangs fails instead
        return o;
    }
    void run(double seed) {
        ShowHooks hooks;
        hooks.seed = seed;
        hooks.onPhase = [this](std::string_view phase) {
            phases.emplace_back(phase);
            phaseAt.push_back(p.nowSeconds());
            if (phase == "closing") beforeClosing = d.screen();
            for (const auto& c : cues_)
                if (c.phase == phase) p.addKey(p.nowSeconds() + c.delay, c.key);
        };
        runShow(d, *s, hooks);
    }
    double entered(const std::string& phase) const {
        for (std::size_t i = 0; i < phases.size(); ++i)
            if (phases[i] == phase) return phaseAt[i];
        return -1;
    }

    HeadlessPlatform p;
    Device d;
    std::unique_ptr<ShowState> s = std::make_unique<ShowState>();
    std::vector<std::string> phases;
    std::vector<double> phaseAt;
    Screen beforeClosing;

private:
    std::vector<Cue> cues_;
};

const KeyText kEscape = "\x1b";

std::vector<ShowRun::Cue> throughTheMiddle() {
    return {{"title", 1.0, "a"}, {"star-tunnel", 2.0, "b"}, {"night-flight", 2.0, "c"}};
}

TEST(FinalShow, TheWholeShowPlaysToTheClosingLineOverTheFinishedFinalScene) {
    for (double seed : {7.0, 43210.5}) {
        SCOPED_TRACE(seed);
        auto cues = throughTheMiddle();
        cues.push_back({"final-scene", 1.0, KeyText("\0P", 2)});  // down arrow
        cues.push_back({"final-scene", 12.0, kEscape});
        ShowRun r(cues);
        r.run(seed);

        const std::vector<std::string> expected = {"startup", "preparation", "figure-frames", "title",
                                                   "star-tunnel", "pause", "night-flight", "final-scene",
                                                   "closing"};
        EXPECT_EQ(r.phases, expected);
        EXPECT_EQ(r.p.pendingKeys(), 0u);
        // The closing line is held about three seconds (55 clock ticks), then the show returns.
        EXPECT_NEAR(r.p.nowSeconds() - r.entered("closing"), 55.0 / (1193180.0 / 65536.0), 0.05);
        EXPECT_GT(r.entered("closing") - r.entered("final-scene"), 12.0);

        // The final scene had finished growing when Escape ended it.
        const Screen& sc = r.beforeClosing;
        const ShowState& s = *r.s;
        int spots = 0;
        for (std::size_t m = 101; m <= 199; ++m)
            if (s.ptY[m] == 404.0f) ++spots;
        ASSERT_GE(spots, 5);
        ASSERT_LE(spots, 10);
        for (std::size_t m = 200 - static_cast<std::size_t>(spots); m <= 200; ++m) {
            const int x = roundToInt(s.ptX[m]), y = roundToInt(s.ptY[m]);
            EXPECT_EQ(sc.at(x, y + 5), 15) << m;  // stem
            EXPECT_EQ(sc.at(x - 5, y), 4) << m;   // cap's lower edge
        }
        EXPECT_EQ(sc.at(27, 382), 12);  // horns
        EXPECT_EQ(sc.at(33, 382), 12);
        EXPECT_EQ(sc.at(30, 392), 0);   // black figures
        EXPECT_EQ(sc.at(60, 392), 0);
        EXPECT_EQ(sc.at(323, 380), 14);  // the creature's eye
        EXPECT_EQ(sc.at(510, 350), 0);   // the tree

        // The closing line in row 28 (y 432..447), columns 22 on, attribute 7, over the picture.
        const auto row28 = boxOf(r.d.screen(), [](int, int y, int a) { return a == 7 && y >= 432 && y <= 447; });
        EXPECT_GT(row28.count, 100);
        EXPECT_GE(row28.minX, 21 * 8);
        EXPECT_EQ(r.d.screen().textColour, 7);
        // Outside row 28 the final picture is untouched.
        int changed = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if ((y < 432 || y > 447) && sc.at(x, y) != r.d.screen().at(x, y)) ++changed;
        EXPECT_EQ(changed, 0);
    }
}

TEST(FinalShow, QuestionMarkInTheFinalSceneShowsTheCreditsThenTheClosingLine) {
    auto cues = throughTheMiddle();
    cues.push_back({"final-scene", 1.0, "?"});
    cues.push_back({"final-scene", 4.0, kEscape});  // closes the credits page; does not end the show
    ShowRun r(cues);
    r.run(7.0);
    ASSERT_EQ(r.phases.back(), "closing");
    EXPECT_GE(r.entered("closing") - r.entered("final-scene"), 4.0);  // waited for the key
    // The credit line in attribute 4 across row 1, left on the picture.
    const auto row1 = boxOf(r.d.screen(), [](int, int y, int a) { return y < 16 && a == 4; });
    EXPECT_GT(row1.count, 100);
    EXPECT_LT(row1.minX, 8);
    // No spark ever moved: the scene ended in its waiting phase.
    for (std::size_t i = 1; i <= 100; ++i) EXPECT_EQ(r.s->ptX[i], 0.0f) << i;
    EXPECT_EQ(r.d.screen().textColour, 7);
}

}  // namespace
}  // namespace vt
