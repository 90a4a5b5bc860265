// How the window holds show time to real time, on time points made up here.
#include <gtest/gtest.h>

#include "platform/real_time_clock.h"

namespace vt {
namespace {

using Clock = RealTimePacing::Clock;
using std::chrono::nanoseconds;

constexpr std::int64_t kMs = 1'000'000;

class Pacing : public ::testing::Test {
protected:
    Pacing() { pacing.start(t0); }
    Clock::time_point at(std::int64_t nanos) const { return t0 + nanoseconds(nanos); }
    const Clock::time_point t0 = Clock::now();
    RealTimePacing pacing;
};

TEST_F(Pacing, ShowTimeAndRealTimeMapBothWays) {
    EXPECT_EQ(pacing.realTimeOf(0), t0);
    EXPECT_EQ(pacing.realTimeOf(1234567), at(1234567));
    EXPECT_EQ(pacing.showTimeOf(at(987654321)), 987654321);
}

// Ahead by a batch or less, the show goes on; further ahead it sleeps until
// real time has caught up, and does not look at the clock again for a batch.
TEST_F(Pacing, TheShowSleepsOnlyWhenABatchAhead) {
    struct Case {
        std::int64_t show, real;
        bool sleeps;
    };
    const std::int64_t batch = RealTimePacing::kBatchNanos;
    for (const Case c : {Case{batch, 0, false}, Case{batch + 1, 0, true}, Case{50 * kMs, 45 * kMs, true},
                         Case{50 * kMs, 47 * kMs, false}, Case{50 * kMs, 60 * kMs, false}}) {
        RealTimePacing p;
        p.start(t0);
        const auto sleep = p.sleepUntil(c.show, at(c.real));
        EXPECT_EQ(sleep.has_value(), c.sleeps) << c.show << " at " << c.real;
        if (sleep) {
            EXPECT_EQ(*sleep, at(c.show)) << "until real time is where the show is";
            EXPECT_FALSE(p.needsLook(c.show + batch)) << "a batch later at the earliest";
            EXPECT_TRUE(p.needsLook(c.show + batch + 1));
        }
    }
    EXPECT_FALSE(pacing.needsLook(RealTimePacing::kBatchNanos)) << "at the start, not for a batch";
}

// Behind by more than a few frames (a stall), the show does not race to
// catch up: real time starts again where the show is.
TEST_F(Pacing, AStallMovesTheStartInsteadOfRacing) {
    const std::int64_t stall = RealTimePacing::kStallNanos;
    EXPECT_FALSE(pacing.sleepUntil(100 * kMs, at(100 * kMs + stall)).has_value());
    EXPECT_EQ(pacing.realTimeOf(100 * kMs), at(100 * kMs)) << "just within: kept";
    EXPECT_FALSE(pacing.sleepUntil(200 * kMs, at(200 * kMs + stall + 500 * kMs)).has_value());
    EXPECT_EQ(pacing.realTimeOf(200 * kMs), at(200 * kMs + stall + 500 * kMs)) << "moved to where the show is";
    // From there on the show is held to the moved clock.
    const auto sleep = pacing.sleepUntil(300 * kMs, at(200 * kMs + stall + 500 * kMs + 10 * kMs));
    ASSERT_TRUE(sleep.has_value());
    EXPECT_EQ(*sleep, at(300 * kMs + stall + 500 * kMs));
}

}  // namespace
}  // namespace vt
