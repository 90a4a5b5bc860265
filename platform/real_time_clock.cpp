#include "platform/real_time_clock.h"

#include <time.h>

#include "platform/platform.h"

namespace vt {

namespace {
constexpr std::int64_t kNanos = 1'000'000'000;
constexpr std::int64_t kResyncFrames = 4;

std::chrono::nanoseconds frames(std::int64_t n) {
    return std::chrono::nanoseconds(n * kNanos / RealTimeClock::kFramesPerSecond);
}
}  // namespace

std::int32_t RealTimeClock::clockHundredths() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec != cachedSecond_) {
        // localtime_r once a second is enough: the offset only moves at
        // midnight and at daylight saving changes, both on whole seconds.
        tm local{};
        const time_t t = ts.tv_sec;
        localtime_r(&t, &local);
        cachedSecond_ = ts.tv_sec;
        secondsSinceMidnightAtCached_ = (local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec;
    }
    return tickClockHundredths(secondsSinceMidnightAtCached_ + static_cast<double>(ts.tv_nsec) / 1e9);
}

RealTimeClock::Clock::time_point RealTimeClock::nextFrame(Clock::time_point now) {
    if (!frameBase_ || now - (*frameBase_ + frames(frameIndex_)) > frames(kResyncFrames)) {
        frameBase_ = now;  // first frame, or after a long stall
        frameIndex_ = 0;
    }
    ++frameIndex_;
    return *frameBase_ + frames(frameIndex_);
}

}  // namespace vt
