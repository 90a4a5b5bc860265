// Key files and command lines as a careless user or an attacker writes them:
// the key script reader and the headless runner's option parser on arbitrary
// bytes. Every input must be taken or refused with one short printable line;
// a script read in pieces must read as its whole text, and a script read and
// written again must read back the same.
//
// Input: a first byte, then the text. An even first byte makes the text a key
// script (the byte's other bits cut it into pieces); an odd one makes it
// command-line arguments separated by NUL bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/recording_options.h"
#include "platform/key_script.h"
#include "tools/headless/options.h"
#include "tools/headless/show_length.h"

namespace {

using namespace vt;

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// One line a terminal shows as it is, and short: every value in it quoted.
void checkMessage(std::string_view message) {
    if (message.empty() || message.size() > 1000) fail("a message of this length", message.substr(0, 200));
    for (const char c : message) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) fail("a control character in a message", message);
    }
    if (!validUtf8(message)) fail("no UTF-8 in a message", message);
}

// A script's outcome, as text: its settings and keys, or its error.
std::string outcome(std::string_view text, std::size_t pieceSeed) {
    try {
        KeyScriptReader reader(headless::runLimit());
        if (pieceSeed == 0) {
            reader.feed(text);
        } else {
            for (std::size_t at = 0, k = pieceSeed; at < text.size(); k = k * 5 + 3) {
                const std::size_t n = std::min<std::size_t>(k % 7, text.size() - at);
                reader.feed(text.substr(at, n));
                at += n;
            }
        }
        const KeyScript script = reader.finish();
        std::string written = formatKeyScript(script);
        // Read back, the script written is the script read.
        const KeyScript again = parseKeyScript(written);
        if (again.keys != script.keys || again.seed != script.seed ||
            again.startSecondsSinceMidnight != script.startSecondsSinceMidnight)
            fail("a script that does not read back as written", written);
        return written;
    } catch (const KeyScriptError& e) {
        checkMessage(e.what());
        if (e.line() < 1) fail("an error of a file without its line", e.what());
        return "line " + std::to_string(e.line()) + ": " + e.what();
    }
}

void fuzzScript(std::uint8_t first, std::string_view text) {
    const std::string whole = outcome(text, 0);
    const std::string pieces = outcome(text, first >> 1 | 1);
    if (pieces != whole) fail("a script read in pieces reads otherwise", text);
}

void fuzzOptions(std::string_view text) {
    std::vector<std::string> args = {"vantorelisas-headless"};
    for (std::size_t at = 0; at <= text.size() && args.size() < 64;) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        args.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    headless::RunnerOptions options;
    const auto table = headless::optionTable(options);
    try {
        if (cli::parse(static_cast<int>(args.size()), argv.data(), table) == cli::Request::Run)
            cli::checkRecordingSettings(options.record);
    } catch (const cli::UsageError& e) {
        checkMessage(e.what());
        return;
    }
    // What was taken keeps to the longest run.
    for (const auto& k : options.keys)
        if (k.atNanos > headless::kLongestRunNanos) fail("a key past the longest run", args[1]);
    if (options.untilNanos && *options.untilNanos > headless::kLongestRunNanos) fail("--until past the longest run", "");
    for (const auto& s : options.shots)
        if (s.atNanos > headless::kLongestRunNanos) fail("a shot past the longest run", s.timeText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        fuzzScript(data[0], text);
    } else {
        fuzzOptions(text);
    }
    return 0;
}
