#pragma once
// Tones queued one after another on the show clock: when each starts and how
// much is still to sound. The backends that keep their tone queue in show time
// share it (the headless one, the web page).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/show_clock.h"

namespace vt {

class ToneTimeline {
public:
    // Queues a tone of `seconds` at show time `now`; returns the show time it starts at.
    std::int64_t queue(std::int64_t now, double seconds) {
        const std::int64_t start = std::max(end_, now);
        end_ = start + nanosOf(seconds);
        return start;
    }
    double backlogSeconds(std::int64_t now) const {
        return end_ > now ? secondsOf(end_ - now) : 0.0;
    }
    void silence(std::int64_t now) { end_ = now; }

private:
    std::int64_t end_ = 0;
};

}  // namespace vt
