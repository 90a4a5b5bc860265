#pragma once
// Command line of vantorelisas-headless.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/recording_options.h"
#include "platform/headless.h"

namespace vt::headless {

struct ShotRequest {
    std::int64_t atNanos = 0;  // virtual time after the start
    std::filesystem::path file;
    std::string timeText;  // as given, for messages
};

struct RunnerOptions {
    std::optional<double> seed;
    std::optional<double> startSecondsSinceMidnight;  // --start-time
    std::vector<ScriptedKey> keys;
    bool automatic = false;  // the automatic show's keys too
    bool reduceFlashing = false;  // --reduce-flashing, or a key file's line
    // What a --keys-file gave besides its keys; --seed and --start-time win.
    std::optional<double> fileSeed;
    std::optional<double> fileStartSecondsSinceMidnight;
    std::vector<ShotRequest> shots;  // in the order given
    std::optional<std::int64_t> untilNanos;
    std::optional<std::filesystem::path> dumpDir;
    cli::RecordingRequest record;
};

extern const cli::Program kProgram;
// The command line's options, each writing what it is given into `o`.
std::vector<cli::Option> optionTable(RunnerOptions& o);

inline constexpr double kDefaultStartSecondsSinceMidnight = 12 * 3600.0;

// "HH:MM:SS" to seconds since midnight.
std::optional<double> parseClockTime(std::string_view text);

}  // namespace vt::headless
