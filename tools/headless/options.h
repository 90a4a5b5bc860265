#pragma once
// Command line of vantorelisas-headless.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "platform/headless.h"

namespace vt::headless {

struct ShotRequest {
    std::int64_t atNanos = 0;  // virtual time after the start
    std::filesystem::path file;
    std::string timeText;  // as given, for messages
};

struct RunnerOptions {
    std::optional<double> seed;
    double startSecondsSinceMidnight = 12 * 3600.0;
    std::vector<ScriptedKey> keys;
    std::vector<ShotRequest> shots;  // in the order given
    std::optional<std::int64_t> untilNanos;
    std::optional<std::filesystem::path> dumpDir;
    std::optional<std::filesystem::path> recordFile;  // GIF or video of the run, by its extension
    std::optional<int> framesPerSecond;               // the format's own when not given
    int recordScale = 2;
};

extern const cli::Program kProgram;
// The command line's options, each writing what it is given into `o`.
std::vector<cli::Option> optionTable(RunnerOptions& o);

// Virtual seconds ("12", "2.5") to nanoseconds; nothing if not a time >= 0.
std::optional<std::int64_t> parseSeconds(std::string_view text);
// "HH:MM:SS" to seconds since midnight.
std::optional<double> parseClockTime(std::string_view text);
// A key name or a printable character to the key's text (one byte, or 0 and a scan code).
std::optional<KeyText> parseKeyName(std::string_view name);

}  // namespace vt::headless
