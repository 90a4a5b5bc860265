#pragma once
// One headless run of the show with the given options.
#include <cstdint>
#include <ostream>

#include "device/screen.h"
#include "tools/headless/end_signals.h"
#include "tools/headless/options.h"

namespace vt::headless {

// Without --until, a show that keeps polling for keys with none left to come
// is stopped after this much virtual time.
inline constexpr std::int64_t kIdleLimitNanos = 600 * kNanosPerSecond;

// Sees the run as a recorder does: every picture handed to the display, with
// the show time from which it stands, and the run's end.
class PictureWatcher {
public:
    virtual ~PictureWatcher() = default;
    virtual void observe(const Screen& screen, std::int64_t nanos) = 0;
    virtual void finish(std::int64_t endNanos) = 0;
};

// Runs the show; traces on `trace`; shows `watcher`, when given, what the
// display is shown. Returns the exit status: 0, or 1 for a
// fatal error of the show or an output that could not be written. An end
// signal taken from `signals` stops the show; the outputs are finished as
// for --until.
int runHeadless(const RunnerOptions& options, std::ostream& trace, EndSignals* signals = nullptr,
                PictureWatcher* watcher = nullptr);

}  // namespace vt::headless
