/*
 * Maps show time to the steady clock and back through one movable origin, and tells the show when
 * to sleep. sleepUntil records in realAtLook_ where real time stood, which needsLook compares with
 * to spare further clock reads.
 */
#include "platform/real_time_clock.h"

#include <time.h>

namespace vt {

double secondsSinceMidnightNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    const time_t t = ts.tv_sec;
    localtime_r(&t, &local);
    return (local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec + static_cast<double>(ts.tv_nsec) / 1e9;
}

void RealTimePacing::start(Clock::time_point origin) {
    started_ = true;
    origin_ = origin;
    realAtLook_ = 0;
}

RealTimePacing::Clock::time_point RealTimePacing::realTimeOf(std::int64_t showNanos) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(showNanos));
}

std::int64_t RealTimePacing::showTimeOf(Clock::time_point t) const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t - origin_).count();
}

std::optional<RealTimePacing::Clock::time_point> RealTimePacing::sleepUntil(std::int64_t showNanos,
                                                                            Clock::time_point now,
                                                                            std::int64_t batch) {
    const std::int64_t real = showTimeOf(now);
    if (real - showNanos > kStallNanos) {
        // With the show at 1 s and real time at 1.1 s, the lag of 100 ms exceeds the limit of
        // about 67 ms. The origin moves 100 ms later, so show time 1 s falls at `now` and no sleep
        // is due.
        origin_ += std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(real - showNanos));
        realAtLook_ = showNanos;
        return std::nullopt;
    }
    if (showNanos - real > batch) {
        realAtLook_ = showNanos;  // after the sleep, real time is where the show is
        return realTimeOf(showNanos);
    }
    realAtLook_ = real;
    return std::nullopt;
}

}  // namespace vt
