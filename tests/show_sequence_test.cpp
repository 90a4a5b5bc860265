/*
 * Runs the whole show on a virtual clock and checks which phases it enters, when, and what the
 * screen and show state hold there. A test scripts keys at virtual times and registers callbacks
 * by phase name, then calls runShow; the fixture's phase hook logs name and time and runs the
 * matching callback at that moment. Callbacks can inspect state, press keys, move the clock, or
 * throw ProgramEnd to stop a run that has shown enough.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "show/credits.h"
#include "show/show.h"
#include "show_fixture.h"

namespace vt {
namespace {

using testing::WatchedPlatform;

struct PhaseAt {
    std::string name;
    double seconds;
};

// One show run on the headless platform, with the phases it went through.
class ShowTest : public ::testing::Test {
protected:
    explicit ShowTest(double untilSeconds = 0) : p(options(untilSeconds)), d(p), s(std::make_unique<ShowState>()) {
        // The entry is logged before the callback runs, so a phase whose callback throws still
        // appears last in names(). The map is searched at each phase entry, which lets tests fill
        // onPhase after construction.
        hooks.onPhase = [this](std::string_view name) {
            phases.push_back({std::string(name), p.nowSeconds()});
            if (auto it = onPhase.find(std::string(name)); it != onPhase.end()) it->second();
        };
    }
    static HeadlessPlatform::Options options(double untilSeconds) {
        HeadlessPlatform::Options o;
        if (untilSeconds > 0) o.untilNanos = static_cast<std::int64_t>(untilSeconds * kNanosPerSecond);
        return o;
    }
    void keys(const std::vector<std::pair<double, KeyText>>& list) {
        for (const auto& [t, k] : list) p.addKey(t, k);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& ph : phases) out.push_back(ph.name);
        return out;
    }
    double at(const std::string& name) const {
        for (const auto& ph : phases)
            if (ph.name == name) return ph.seconds;
        return -1;
    }

    // d is built on p, so p must stay declared before it: members are initialised in this order
    // and destroyed in reverse.
    WatchedPlatform p;
    Device d;
    std::unique_ptr<ShowState> s;
    ShowHooks hooks;
    std::vector<PhaseAt> phases;
    std::map<std::string, std::function<void()>> onPhase;
};

TEST_F(ShowTest, RunsEveryPhaseInOrderAndEndsWithTheClosingLine) {
    keys({{3, "a"}, {8, "a"}, {12, "a"}, {20, "a"}, {26, testing::escapeKey()}});
    bool prepared = false;
    hooks.afterPreparation = [&](const ShowState& st) {
        prepared = true;
        for (std::size_t k = 1; k <= 8; ++k) EXPECT_EQ(st.zoomImage[k].size(), kZoomStoreSizes[k]);
        EXPECT_EQ(st.sampleCount, 572.0f);
        EXPECT_EQ(d.screen().palette[15], (Rgb6{63, 63, 63}));
        EXPECT_EQ(d.screen().palette[7], (Rgb6{0, 0, 0})) << "dark while preparing";
    };
    onPhase["preparation"] = [&] {
        EXPECT_TRUE(testing::showsText(d.screen(), 1, 1, "Palaukite", 15));
        EXPECT_EQ(d.screen().cursorRow, 2);
    };
    onPhase["star-tunnel"] = [&] {
        EXPECT_EQ(d.screen().palette, defaultPalette());
        for (auto px : d.screen().pixels) ASSERT_EQ(px, 0);
    };
    onPhase["pause"] = [&] {
        // An empty vector alone would not prove the release: clear() sets the size to 0 but keeps
        // the capacity.
        for (std::size_t k = 5; k <= 8; ++k) {
            EXPECT_TRUE(s->zoomImage[k].empty()) << k;
            EXPECT_EQ(s->zoomImage[k].capacity(), 0u) << "memory of zoomImage" << k << " given back";
        }
        for (std::size_t k = 1; k <= 4; ++k) EXPECT_EQ(s->zoomImage[k].size(), kZoomStoreSizes[k]);
    };
    runShow(d, *s, hooks);
    EXPECT_TRUE(prepared);
    EXPECT_EQ(names(), (std::vector<std::string>{"startup", "preparation", "figure-frames", "title", "star-tunnel",
                                                 "pause", "night-flight", "final-scene", "closing"}));
    const Screen& sc = d.screen();
    EXPECT_TRUE(sc.open) << "the caller closes the display";
    EXPECT_TRUE(testing::showsText(sc, 28, 22, "Ketvirta dalis is ciklo \"Vantorelisas\"", 7));
    EXPECT_EQ(sc.textColour, 7);
    EXPECT_EQ(sc.cursorRow, 29);
    EXPECT_EQ(sc.cursorColumn, 1);
    // The pause lasts until the clock reads more than a tenth of a second on
    // (two ticks of the timer clock); the closing line stays 55 ticks.
    const auto clock = [](double t) { return tickClockHundredths(12 * 3600.0 + t); };
    // Ticks are 65536 / 1193180 s apart, about 5.49 hundredths, so two of them make about 10.98
    // and appear as 10 or 11 on the hundredths clock.
    EXPECT_GE(clock(at("night-flight")) - clock(at("pause") + 50e-6), 10);
    EXPECT_LE(clock(at("night-flight")) - clock(at("pause") + 50e-6), 11);
    // 55 ticks are about 3.021 s. runShow returns when that wait is over, so the current time
    // marks its end.
    EXPECT_NEAR(p.nowSeconds() - at("closing"), 55 * 65536.0 / 1193180.0, 0.001);
}

TEST_F(ShowTest, QuestionMarkInTheTitleShowsTheCreditsUntilTheNextKey) {
    keys({{1, "?"}, {2, "x"}, {6, testing::escapeKey()}});
    bool sawPage = false;
    bool inCredits = false;
    onPhase["credits"] = [&] { inCredits = true; };
    // This runs at every clock reading and service point; inCredits, set on phase entry and
    // cleared here, limits the checks to the first one inside the credits.
    p.onTouch = [&] {
        if (!inCredits) return;
        inCredits = false;  // the page waits for its key: the credit line is up
        sawPage = true;
        EXPECT_TRUE(testing::showsText(d.screen(), 1, 1, kCreditLine, 4));
        EXPECT_EQ(d.screen().palette[4], (Rgb6{14, 14, 18})) << "still the title's ramp";
    };
    onPhase["star-tunnel"] = [&] {
        EXPECT_EQ(d.screen().palette, defaultPalette());
        EXPECT_EQ(d.screen().textColour, 4) << "the credits page leaves attribute 4";
        EXPECT_NEAR(p.nowSeconds(), 2.0, 1e-6) << "the second key closed the page";
        EXPECT_EQ(p.pendingKeys(), 1u);
        throw ProgramEnd{};  // far enough
    };
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);
    EXPECT_TRUE(sawPage);
    EXPECT_EQ(names(), (std::vector<std::string>{"startup", "preparation", "figure-frames", "title", "credits",
                                                 "star-tunnel"}));
}

TEST_F(ShowTest, QuestionMarkEndingTheTunnelShowsTheCreditsAfterTheRelease) {
    keys({{1, "a"}, {3, "?"}, {4, "x"}});
    // Image 8 gone and image 4 kept place the release before the page opens, although the pause
    // phase comes after it.
    onPhase["credits"] = [&] {
        EXPECT_EQ(s->lastKey, "?");
        EXPECT_TRUE(s->zoomImage[8].empty());
        EXPECT_FALSE(s->zoomImage[4].empty());
    };
    onPhase["night-flight"] = [&] { throw ProgramEnd{}; };
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);
    EXPECT_EQ(names(), (std::vector<std::string>{"startup", "preparation", "figure-frames", "title", "star-tunnel",
                                                 "credits", "pause", "night-flight"}));
}

class ShowEscapeTest : public ShowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShowEscapeTest, EscapeWhilePreparingEndsTheProgram) {
    const std::string phase = GetParam();
    onPhase[phase] = [&] { p.pressNow(testing::escapeKey()); };
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);
    EXPECT_EQ(names().back(), phase);
    // The end of the virtual clock throws ProgramEnd too, but leaves the display open; a closed
    // display identifies the Escape exit.
    EXPECT_FALSE(p.displayOpen());
    EXPECT_EQ(at("closing"), -1);
}

INSTANTIATE_TEST_SUITE_P(Preparations, ShowEscapeTest, ::testing::Values("preparation", "figure-frames"),
                         [](const auto& param) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so the hyphen in "figure-frames" rules out using the phase itself.
                             return std::string(param.param) == "preparation" ? "ZoomImages" : "FigureFrames";
                         });

class ShowUntilTest : public ShowTest {
protected:
    // These tests leave the title or the tunnel without a key to end it, so the 3 s limit ends the
    // run with ProgramEnd.
    ShowUntilTest() : ShowTest(3.0) {}
};

TEST_F(ShowUntilTest, KeysPressedWhilePreparingDoNotReachTheTitle) {
    onPhase["preparation"] = [&] { p.pressNow("a"); };
    onPhase["figure-frames"] = [&] { p.pressNow("b"); };
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);  // the virtual clock's end, in the title
    // Had either key survived the preparation, the title would have ended and star-tunnel would be
    // the last phase.
    EXPECT_EQ(names().back(), "title");
    EXPECT_TRUE(p.displayOpen());
    EXPECT_EQ(p.pendingKeys(), 0u);
}

TEST_F(ShowUntilTest, KeyAfterTheLastPreparationPollEndsTheTitleAfterOneTick) {
    hooks.afterPreparation = [&](const ShowState&) { p.pressNow("z"); };
    onPhase["star-tunnel"] = [&] {
        EXPECT_EQ(s->lastKey, "z");
        EXPECT_EQ(s->title.bannerStep, 1);
    };
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);
    // Measured from the start of the run, so it covers the preparation as well as the one tick of
    // about 0.055 s.
    EXPECT_LT(at("star-tunnel"), 0.1);
}

TEST_F(ShowUntilTest, EscapeInTheTitleOnlyEndsTheTitle) {
    keys({{1, testing::escapeKey()}});
    // ProgramEnd comes from the 3 s limit, reached in the tunnel; the open display below tells it
    // from an Escape during preparation.
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);
    EXPECT_GT(at("star-tunnel"), 1.0);
    EXPECT_TRUE(p.displayOpen());
}

class ShowMidnightTest : public ShowTest {
protected:
    // Virtual time starts at noon, so midnight is at 86400 - 43200 = 43200 s and the limit at
    // 43210 s.
    ShowMidnightTest() : ShowTest(86400.0 - 12 * 3600.0 + 10.0) {}  // a stall ends 10 s after midnight
    // Moves the virtual clock to `before` seconds ahead of midnight.
    void jumpToMidnightLess(double before) { p.setNowSeconds(86400.0 - 12 * 3600.0 - before); }
};

// The clock falls back to 0 at midnight; the waits measure across it.
TEST_F(ShowMidnightTest, TheTitleTicksOnAcrossMidnight) {
    onPhase["title"] = [&] {
        jumpToMidnightLess(0.5);
        // Key times are absolute, so the jump has to come first: the key then falls 0.5 s after
        // midnight.
        p.addKey(p.nowSeconds() + 1.0, "k");
    };
    onPhase["star-tunnel"] = [&] {
        EXPECT_NEAR(p.nowSeconds() - (86400.0 - 12 * 3600.0), 0.5, 0.1);
        // Half a second holds about 9 ticks, so a title stuck at midnight would not get past 10;
        // the full second gives about 18.
        EXPECT_GT(s->title.bannerStep, 10);
        throw ProgramEnd{};
    };
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);
    EXPECT_EQ(names().back(), "star-tunnel");
}

TEST_F(ShowMidnightTest, ThePauseEndsAcrossMidnight) {
    keys({{1, "a"}, {3, testing::escapeKey()}});
    // The pause lasts about 0.11 s, so starting 0.03 s before midnight puts its end on the other
    // side.
    onPhase["pause"] = [&] { jumpToMidnightLess(0.03); };
    onPhase["night-flight"] = [&] {
        EXPECT_LT(p.nowSeconds() - (86400.0 - 12 * 3600.0), 0.2);
        throw ProgramEnd{};
    };
    EXPECT_THROW(runShow(d, *s, hooks), ProgramEnd);
    // A pause that never ended would also throw ProgramEnd, at the clock's limit; the last phase
    // name separates the two.
    EXPECT_EQ(names().back(), "night-flight");
}

// The seed comes from the clock unless the hook gives one.
TEST(ShowSeed, FromTheClockOrTheHook) {
    // A type of its own, so that EXPECT_THROW below cannot mistake a ProgramEnd from the show for
    // the planned stop.
    struct Stop {};
    const auto disc = [](double startSeconds, std::optional<double> seed) {
        HeadlessPlatform::Options o;
        o.startSecondsSinceMidnight = startSeconds;
        HeadlessPlatform p(o);
        Device d(p);
        auto s = std::make_unique<ShowState>();
        std::vector<unsigned char> picture;
        ShowHooks hooks;
        hooks.seed = seed;
        hooks.afterPreparation = [&](const ShowState& st) {
            // The store holds packed picture bits in floats. Comparing bytes avoids float
            // comparison, where a NaN pattern differs even from itself.
            const auto* bytes = reinterpret_cast<const unsigned char*>(st.zoomImage[1].data());
            picture.assign(bytes, bytes + st.zoomImage[1].size() * sizeof(float));
            throw Stop{};
        };
        EXPECT_THROW(runShow(d, *s, hooks), Stop);
        return picture;
    };
    EXPECT_EQ(disc(12 * 3600.0, {}), disc(12 * 3600.0, {}));
    EXPECT_NE(disc(12 * 3600.0, {}), disc(13 * 3600.0, {}));
    EXPECT_EQ(disc(12 * 3600.0, 5.0), disc(13 * 3600.0, 5.0));
}

}  // namespace
}  // namespace vt
