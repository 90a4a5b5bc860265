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
    // The show may run this far ahead of real time before it sleeps where
    // what it does is seen or heard (a picture handed over, a tone): one
    // sleep per batch of readings, not one per reading.
    static constexpr std::int64_t kBatchNanos = 4'000'000;
    // Between those, a show that only reads the clock may run up to a frame
    // ahead: what it reads is seen only through its next picture, which
    // still waits for its moment. A scene that reads the clock all the time
    // then wakes once a frame instead of every few milliseconds.
    static constexpr std::int64_t kReadingBatchNanos = 1'000'000'000 / 60;
    // Further behind than this (the machine was busy, the window was
    // dragged), the show does not race to catch up: real time is taken to
    // start again where the show is. Four frames.
    static constexpr std::int64_t kStallNanos = 4 * 1'000'000'000LL / 60;

    // Show time 0 falls at `origin`.
    void start(Clock::time_point origin);
    bool started() const { return started_; }
    Clock::time_point realTimeOf(std::int64_t showNanos) const;
    std::int64_t showTimeOf(Clock::time_point t) const;

    // Whether show time `showNanos` may be more than `batch` ahead, and so
    // need a look at the real clock; false means it is certainly not.
    bool needsLook(std::int64_t showNanos, std::int64_t batch = kBatchNanos) const {
        return showNanos > realAtLook_ + batch;
    }
    // Show time has reached `showNanos` at real time `now`: the moment to
    // sleep until, if the show is more than `batch` ahead. A stall moves the
    // origin.
    std::optional<Clock::time_point> sleepUntil(std::int64_t showNanos, Clock::time_point now,
                                                std::int64_t batch = kBatchNanos);

private:
    bool started_ = false;
    Clock::time_point origin_{};
    std::int64_t realAtLook_ = 0;  // show time of the real clock at the last look
};

}  // namespace vt
