#pragma once
// How much show time one command line may ask for.
#include <cstdint>

#include "tools/headless/options.h"

namespace vt::headless {

// A whole show takes well under a minute of show time; a day of it takes
// minutes of real time, and more is a slip of the finger.
inline constexpr std::int64_t kLongestRunNanos = 24 * 3600 * kNanosPerSecond;

// Throws cli::UsageError naming the first --until, --keys or --shot time past
// kLongestRunNanos.
void checkShowLength(const RunnerOptions& options);

}  // namespace vt::headless
