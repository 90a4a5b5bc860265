#pragma once
// One headless run of the show with the given options.
#include <ostream>

#include "tools/headless/end_signals.h"
#include "tools/headless/options.h"

namespace vt::headless {

// Without --until, a show that keeps polling for keys with none left to come
// is stopped after this much virtual time.
inline constexpr std::int64_t kIdleLimitNanos = 600 * kNanosPerSecond;

// Runs the show; traces on `trace`. Returns the exit status: 0, or 1 for a
// fatal error of the show or an output that could not be written. An end
// signal taken from `signals` stops the show; the outputs are finished as
// for --until.
int runHeadless(const RunnerOptions& options, std::ostream& trace, EndSignals* signals = nullptr);

}  // namespace vt::headless
