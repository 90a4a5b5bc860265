/*
 * Holds the one-day ceiling on show time in two forms, a limit for key scripts and a check for
 * option values, which share one wording of the complaint.
 */
#include "tools/headless/show_length.h"

#include <string>

#include "cli/command_line.h"
#include "platform/quoted.h"

namespace vt::headless {

const ShowTimeLimit& runLimit() {
    static const ShowTimeLimit limit{kLongestRunNanos, "more than 24 hours (86400 s) of show time"};
    return limit;
}

void checkShowTime(const char* option, std::string_view given, std::int64_t nanos) {
    if (nanos <= kLongestRunNanos) return;
    throw cli::UsageError(std::string("bad --") + option + " value " + quote(given) + ": " + runLimit().beyond);
}

}  // namespace vt::headless
