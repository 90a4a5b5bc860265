#pragma once
// Real time for the window's show thread: the time-of-day tick clock read from
// the system clock, the frame rate an unpaced loop is held to, and how long
// the show sleeps when it spins on the clock. Everything the window's show
// sees of time comes from here.
#include <chrono>
#include <cstdint>
#include <optional>

namespace vt {

class RealTimeClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t kFramesPerSecond = 60;
    static constexpr std::chrono::microseconds kIdleSleep{750};

    // Hundredths since local midnight, as the timer tick clock shows them.
    std::int32_t clockHundredths();
    // When the next frame of an unpaced loop is due, after one at `now`. A
    // loop that falls a few frames behind starts its count afresh instead of
    // racing to catch up.
    Clock::time_point nextFrame(Clock::time_point now);

private:
    std::optional<Clock::time_point> frameBase_;
    std::int64_t frameIndex_ = 0;
    std::int64_t cachedSecond_ = -1;  // time_t of the cached midnight offset
    double secondsSinceMidnightAtCached_ = 0;
};

}  // namespace vt
