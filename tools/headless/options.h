#pragma once
// Command line of vantorelisas-headless.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"

namespace vt::headless {

// A bad command line; what() is one line naming the argument.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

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
    bool help = false;
    bool version = false;
};

RunnerOptions parseOptions(const std::vector<std::string_view>& args);

// Virtual seconds ("12", "2.5") to nanoseconds; nothing if not a time >= 0.
std::optional<std::int64_t> parseSeconds(std::string_view text);
// "HH:MM:SS" to seconds since midnight.
std::optional<double> parseClockTime(std::string_view text);
// A key name or a printable character to the key's text (one byte, or 0 and a scan code).
std::optional<KeyText> parseKeyName(std::string_view name);

extern const char* const kUsage;

}  // namespace vt::headless
