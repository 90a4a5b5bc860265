// The whole show, headless, for many seeds and key scripts, and across midnight.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/sweep/sweep.h"

namespace vt {
namespace {

TEST(SeedSweep, EveryRunReachesTheClosingLine) {
    int credits = 0;
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        const auto o = sweep::run(sweep::planForSeed(seed));
        EXPECT_TRUE(o.finished && o.closingLine && o.fatal.empty()) << "seed " << seed << ": " << o.describe();
        for (const char* phase : {"title", "star-tunnel", "pause", "night-flight", "final-scene", "closing"})
            EXPECT_NE(std::find(o.phases.begin(), o.phases.end(), phase), o.phases.end())
                << "seed " << seed << " never entered " << phase;
        // Adds up page openings over all 50 seeds; a single script may have none, so only the
        // total is checked.
        credits += static_cast<int>(std::count(o.phases.begin(), o.phases.end(), "credits"));
    }
    EXPECT_GT(credits, 0) << "the scripts should open the credits page now and then";
}

// Starts the show so that midnight falls `into` seconds after `scene` begins,
// and has the scene last long enough to cross it.
sweep::Outcome runAcrossMidnight(const std::string& scene, double into, double linger) {
    sweep::Plan plan = sweep::planForSeed(7);
    plan.lingerIn = scene;
    plan.lingerSeconds = linger;
    // The rehearsal only measures when the scene begins. It uses the same seed and linger as the
    // second run, which differs in its start time alone, so that the measured moment carries over.
    const auto rehearsal = sweep::run(plan);
    const auto at = std::find(rehearsal.phases.begin(), rehearsal.phases.end(), scene);
    EXPECT_NE(at, rehearsal.phases.end()) << scene;
    const double start = rehearsal.phaseSeconds[static_cast<std::size_t>(at - rehearsal.phases.begin())];
    // With a scene that begins 40 s into the run and into = 5, the start is 86400 - 40 - 5 =
    // 86355, and midnight comes 45 s into the run.
    plan.startSecondsSinceMidnight = 86400.0 - start - into;
    return sweep::run(plan);
}

TEST(Midnight, NothingStallsWhenTheClockFallsBackToZero) {
    struct Case {
        const char* scene;
        double into, linger;
    };
    // Where a linger is given it exceeds into, or the scene could end before midnight. Pause and
    // closing take 0 because they last long enough by themselves, about 0.11 s and 3.02 s.
    const Case cases[] = {
        {"title", 5, 15},        {"star-tunnel", 5, 15}, {"pause", 0.05, 0},
        {"night-flight", 5, 15}, {"final-scene", 5, 15}, {"closing", 1.5, 0},
    };
    for (const auto& c : cases) {
        const auto o = runAcrossMidnight(c.scene, c.into, c.linger);
        EXPECT_TRUE(o.finished && o.closingLine && o.fatal.empty()) << c.scene << ": " << o.describe();
    }
}

TEST(Midnight, TheShowStartedJustBeforeMidnightPlaysThrough) {
    sweep::Plan plan = sweep::planForSeed(11);
    // This is 86390, 10 s before midnight, so an endSeconds above 10 lies past it.
    plan.startSecondsSinceMidnight = 23 * 3600 + 59 * 60 + 50;
    const auto o = sweep::run(plan);
    EXPECT_TRUE(o.finished && o.closingLine && o.fatal.empty()) << o.describe();
    EXPECT_GT(o.endSeconds, 10) << "the run crossed midnight";
}

}  // namespace
}  // namespace vt
