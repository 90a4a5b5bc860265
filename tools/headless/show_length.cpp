#include "tools/headless/show_length.h"

#include <cstdio>
#include <string>

#include "platform/quoted.h"

namespace vt::headless {

namespace {

std::string seconds(std::int64_t nanos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", secondsOf(nanos));
    return buf;
}

void check(std::int64_t nanos, const std::string& what) {
    if (nanos <= kLongestRunNanos) return;
    throw cli::UsageError("bad " + what + ": more than 24 hours (" + seconds(kLongestRunNanos) + " s) of show time");
}

}  // namespace

void checkShowLength(const RunnerOptions& options) {
    if (options.untilNanos) check(*options.untilNanos, "--until value " + seconds(*options.untilNanos));
    for (const auto& key : options.keys) check(key.atNanos, "--keys entry at " + seconds(key.atNanos) + " s");
    for (const auto& shot : options.shots) {
        check(shot.atNanos, "--shot value " + quote(shot.timeText + ":" + shot.file.string()));
    }
}

}  // namespace vt::headless
