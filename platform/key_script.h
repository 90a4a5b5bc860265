#pragma once
// Key scripts: the keys of a show with their show times, as the headless
// runner takes them (--keys, --keys-file) and the window writes the keys of a
// watched show (--save-keys). A script file may also give the seed and the
// time of day the show started at: with them, a replay reads the same clock
// and draws the same random numbers as the show it replays; and a line
// "reduce-flashing" for a show played with its flashing reduced.
//
//   # comment
//   seed 43200.12109375
//   start-time 43199.987654321
//   reduce-flashing
//   3.016541234:a 4.5:Escape
//   9.000000001:?
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/show_clock.h"

namespace vt {

// Show time in seconds with all nine decimals: "12.345678901".
std::string formatShowTime(std::int64_t nanos);
// Seconds ("12", "2.5", "12.345678901") to nanoseconds, exact to the
// nanosecond and rounded beyond it; nothing if not a plain time >= 0.
std::optional<std::int64_t> parseShowTime(std::string_view text);

// A key's name in a script: a printable character as itself, a key with a
// name by its name (Escape, Up, F1, Modifier for one that types nothing),
// any other character code as CodeN, any other extended key as ScanN.
std::string keyName(const KeyText& key);
std::optional<KeyText> parseKeyName(std::string_view name);
// The names parseKeyName takes besides single characters, for help texts.
extern const char* const kKeyNamesHelp;

// A script entry or line that cannot be read; what() says why, without the line.
class KeyScriptError : public std::runtime_error {
public:
    KeyScriptError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
    int line() const { return line_; }  // from 1; 0 outside a file

private:
    int line_;
};

// The latest show time a script may give a key, and what a later one is told.
struct ShowTimeLimit {
    std::int64_t latestNanos = std::numeric_limits<std::int64_t>::max();
    std::string beyond;  // "more than ... of show time"
};

// "T:KEY" entries separated by blanks. Throws KeyScriptError (line 0).
std::vector<ScriptedKey> parseKeyEntries(std::string_view text, const ShowTimeLimit& limit = {});

struct KeyScript {
    std::optional<double> seed;
    std::optional<double> startSecondsSinceMidnight;
    bool reduceFlashing = false;
    std::vector<ScriptedKey> keys;  // in the order given
};

// Reads a script as it arrives, in pieces of any size: a file read a piece
// at a time gives the same script, or the same error, as its whole text. A
// byte-order mark at the start is passed over.
class KeyScriptReader {
public:
    explicit KeyScriptReader(ShowTimeLimit limit = {}) : limit_(std::move(limit)) {}
    // Throws KeyScriptError naming the first bad line.
    void feed(std::string_view piece);
    // The script, after its last piece. Throws KeyScriptError.
    KeyScript finish();

private:
    void readLine(std::string_view row);

    ShowTimeLimit limit_;
    KeyScript script_;
    std::string partial_;  // the start of a line whose end has not come
    int line_ = 0;
};

// The keys a show took, in the order it took them: the scripted ones and
// the live ones by show time, a scripted key first at the same time.
std::vector<ScriptedKey> keysAsPlayed(std::vector<ScriptedKey> scripted, const std::vector<ScriptedKey>& live);

// One entry per line, the seed, start time and reduce-flashing first,
// numbers so that they read back exactly.
std::string formatKeyScript(const KeyScript& script);
// Throws KeyScriptError naming the first bad line.
KeyScript parseKeyScript(std::string_view text, const ShowTimeLimit& limit = {});

}  // namespace vt
