#pragma once
// Real time for a show played live (the window, the web page): where show time falls on the real clock,
// when the show must sleep to stay with it, and the time of day the show
// starts at. Plain arithmetic on time points, so that it can be tested
// without a clock.
#include <chrono>
#include <cstdint>
#include <optional>

namespace vt {

// Seconds since local midnight now, to the nanosecond the system clock gives.
double secondsSinceMidnightNow();

class RealTimePacing {
public:
    using Clock = std::chrono::steady_clock;
    // The show may run this far ahead of real time before it sleeps: one
    // sleep per batch of readings, not one per reading.
    static constexpr std::int64_t kBatchNanos = 4'000'000;
    // Further behind than this (the machine was busy, the window was
    // dragged), the show does not race to catch up: real time is taken to
    // start again where the show is. Four frames.
    static constexpr std::int64_t kStallNanos = 4 * 1'000'000'000LL / 60;

    // Show time 0 falls at `origin`.
    void start(Clock::time_point origin);
    bool started() const { return started_; }
    Clock::time_point realTimeOf(std::int64_t showNanos) const;
    std::int64_t showTimeOf(Clock::time_point t) const;

    // Whether show time `showNanos` may be far enough ahead to need a look at
    // the real clock; false means it is certainly not.
    bool needsLook(std::int64_t showNanos) const { return showNanos > lookAt_; }
    // Show time has reached `showNanos` at real time `now`: the moment to
    // sleep until, if the show is a batch ahead. A stall moves the origin.
    std::optional<Clock::time_point> sleepUntil(std::int64_t showNanos, Clock::time_point now);

private:
    bool started_ = false;
    Clock::time_point origin_{};
    std::int64_t lookAt_ = 0;  // show time of the real clock at the last look, plus a batch
};

}  // namespace vt
