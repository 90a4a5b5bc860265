#pragma once
// How much show time one run may take.
#include <cstdint>
#include <string_view>

#include "platform/key_script.h"

namespace vt::headless {

// A whole show takes well under a minute of show time; a day of it takes
// minutes of real time, and more is a slip of the finger. A run stops there
// at the latest, whatever its keys make of it.
inline constexpr std::int64_t kLongestRunNanos = 24 * 3600 * kNanosPerSecond;

// What the key scripts of a run may ask for: times up to kLongestRunNanos.
const ShowTimeLimit& runLimit();

// Throws cli::UsageError naming the option and its value as given when
// `nanos` is past kLongestRunNanos.
void checkShowTime(const char* option, std::string_view given, std::int64_t nanos);

}  // namespace vt::headless
