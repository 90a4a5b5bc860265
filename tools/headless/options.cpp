// The command line of vantorelisas-headless. Every error is one line that
// names the argument at fault.
#include "tools/headless/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/quoted.h"

namespace vt::headless {

const cli::Program kProgram{
    "vantorelisas-headless", "[options]", "Runs the show on a virtual clock with scripted keys, without a window.",
    "Times T are virtual seconds, at most 86400 (24 hours). The phases entered\n"
    "are traced on stderr with their virtual time. Without --until the run ends\n"
    "when the show waits for a key the script never sends, or has gone on\n"
    "polling for one for 600 virtual seconds after the last.\n"
    "\n"
    "Each output goes to a hidden temporary file beside it and takes its name\n"
    "only when complete. A regular file by that name is replaced; a symbolic\n"
    "link is followed (the file it leads to is written, the link kept), unless\n"
    "it is another user's in a folder like /tmp; a folder, device, named pipe\n"
    "or socket is refused before the show starts, as are two outputs naming\n"
    "one file and a name too long for its folder. A recording whose name asks\n"
    "for no kind of recording, or one the installed FFmpeg libraries cannot\n"
    "make, is refused too.\n"
    "\n"
    "SIGINT, SIGTERM or SIGHUP stops the show where it is: the recording is\n"
    "finished up to that moment and put in place, as at --until, and the\n"
    "program then ends by the signal. SIGKILL leaves only the hidden\n"
    "temporary file.\n"
    "Exit status: 0 done, 1 fatal error or unwritable output (a missing or\n"
    "read-only folder, a full disk), 2 bad argument or refused output path.\n"};

namespace {

std::string quoted(std::string_view s) { return quote(s); }

std::optional<double> parseNumber(std::string_view text) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The value as `parse` reads it, or a UsageError naming the option and what it expects.
template <class Parse>
auto parsedValue(const char* option, std::string_view v, Parse parse, const char* expected) {
    const auto value = parse(v);
    if (!value) throw cli::UsageError(std::string("bad --") + option + " value " + quoted(v) + ": expected " + expected);
    return *value;
}

}  // namespace

std::optional<std::int64_t> parseSeconds(std::string_view text) {
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    const auto v = parseNumber(text);
    if (!v || *v < 0 || *v > 1e9) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*v * static_cast<double>(kNanosPerSecond)));
}

std::optional<double> parseClockTime(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const char a = text[static_cast<std::size_t>(3 * i)], b = text[static_cast<std::size_t>(3 * i + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return (parts[0] * 60.0 + parts[1]) * 60.0 + parts[2];
}

std::optional<KeyText> parseKeyName(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c > 32 && c < 127) return KeyText(1, name[0]);
        return std::nullopt;
    }
    struct Named {
        std::string_view name;
        bool extended;
        int code;
    };
    // PC key codes: a character code, or 0 followed by the scan code.
    static constexpr std::array<Named, 27> kNames{{
        {"Escape", false, 27}, {"Enter", false, 13}, {"Space", false, 32}, {"Backspace", false, 8},
        {"Tab", false, 9},     {"Up", true, 72},     {"Down", true, 80},   {"Left", true, 75},
        {"Right", true, 77},   {"Home", true, 71},   {"End", true, 79},    {"PageUp", true, 73},
        {"PageDown", true, 81}, {"Insert", true, 82}, {"Delete", true, 83}, {"F1", true, 59},
        {"F2", true, 60},      {"F3", true, 61},     {"F4", true, 62},     {"F5", true, 63},
        {"F6", true, 64},      {"F7", true, 65},     {"F8", true, 66},     {"F9", true, 67},
        {"F10", true, 68},     {"F11", true, 133},   {"F12", true, 134},
    }};
    for (const auto& k : kNames) {
        if (k.name == name) {
            if (!k.extended) return KeyText(1, static_cast<char>(k.code));
            return KeyText{'\0', static_cast<char>(k.code)};
        }
    }
    return std::nullopt;
}

std::vector<cli::Option> optionTable(RunnerOptions& o) {
    using cli::UsageError;
    return {
        {"seed", 0, "VALUE", "seed the random generator with VALUE (a number) instead of the clock's reading",
         [&o](std::string_view v) { o.seed = parsedValue("seed", v, parseNumber, "a number"); }},
        {"start-time", 0, "HH:MM:SS", "local time of day at the start (default 12:00:00)",
         [&o](std::string_view v) {
             o.startSecondsSinceMidnight = parsedValue("start-time", v, parseClockTime, "HH:MM:SS");
         }},
        {"keys", 0, "\"T:KEY ...\"",
         "press KEY T virtual seconds after the start; KEY is a printable character or one of Escape Enter "
         "Space Backspace Tab Up Down Left Right Home End PageUp PageDown Insert Delete F1..F12 (may be repeated)",
         [&o](std::string_view v) {
             std::size_t pos = 0;
             while (pos < v.size()) {
                 const auto start = v.find_first_not_of(" \t", pos);
                 if (start == std::string_view::npos) break;
                 const auto stop = std::min(v.find_first_of(" \t", start), v.size());
                 const auto token = v.substr(start, stop - start);
                 pos = stop;
                 const auto colon = token.find(':');
                 const auto when =
                     colon == std::string_view::npos ? std::nullopt : parseSeconds(token.substr(0, colon));
                 if (!when) throw UsageError("bad --keys entry " + quoted(token) + ": expected T:KEY with T in seconds");
                 const auto key = parseKeyName(token.substr(colon + 1));
                 if (!key) throw UsageError("bad --keys entry " + quoted(token) + ": unknown key (see --help)");
                 o.keys.push_back({*when, *key});
             }
         }},
        {"shot", 0, "T:FILE.png",
         "write the screen as the viewer sees it at the first moment at or after virtual time T (may be repeated)",
         [&o](std::string_view v) {
             const auto colon = v.find(':');
             const auto when = colon == std::string_view::npos ? std::nullopt : parseSeconds(v.substr(0, colon));
             if (!when || colon + 1 >= v.size()) {
                 throw UsageError("bad --shot value " + quoted(v) + ": expected T:FILE.png with T in seconds");
             }
             o.shots.push_back({*when, std::filesystem::path(std::string(v.substr(colon + 1))),
                                std::string(v.substr(0, colon))});
         }},
        {"until", 0, "T", "stop at virtual time T (exit status 0)",
         [&o](std::string_view v) { o.untilNanos = parsedValue("until", v, parseSeconds, "seconds"); }},
        {"dump-pictures", 0, "DIR",
         "right after the preparation, write every prepared picture to DIR: its block bytes as stored "
         "(zoomImage1..8.bin, saucerImage.bin, spriteFrame1..5.bin), a PNG of each in the default palette, "
         "and screen.png (default palette)",
         [&o](std::string_view v) {
             if (v.empty()) throw UsageError("bad --dump-pictures value: expected a directory");
             o.dumpDir = std::filesystem::path(std::string(v));
         }},
        {"record", 0, "FILE",
         "record the run; the name's ending says how: .gif an animated GIF, .mp4 an H.264 video, .webm a VP9 video",
         [&o](std::string_view v) {
             if (v.empty()) throw UsageError("bad --record value: expected a file name");
             o.recordFile = std::filesystem::path(std::string(v));
         }},
        {"fps", 0, "N", "frames per virtual second of the recording, 1..100 (default 25 for a GIF, 60 for a video)",
         [&o](std::string_view v) { o.framesPerSecond = static_cast<int>(cli::wholeNumber("fps", v, 1, 100)); }},
        {"record-scale", 0, "S",
         "each show pixel as S x S pixels of a video, 1..3 (default 2, which keeps every colour exact)",
         [&o](std::string_view v) { o.recordScale = static_cast<int>(cli::wholeNumber("record-scale", v, 1, 3)); }},
    };
}

}  // namespace vt::headless
