// Parsing the command line of vantorelisas-headless. Every error is one line
// that names the argument at fault.
#include "tools/headless/options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/quoted.h"

namespace vt::headless {

const char* const kUsage =
    "usage: vantorelisas-headless [options]\n"
    "Runs the show on a virtual clock with scripted keys, without a window.\n"
    "\n"
    "  --seed VALUE          seed the random generator with VALUE (a number)\n"
    "                        instead of the clock's reading\n"
    "  --start-time HH:MM:SS local time of day at the start (default 12:00:00)\n"
    "  --keys \"T:KEY ...\"    press KEY T virtual seconds after the start; KEY is a\n"
    "                        printable character or one of Escape Enter Space\n"
    "                        Backspace Tab Up Down Left Right Home End PageUp\n"
    "                        PageDown Insert Delete F1..F12 (may be repeated)\n"
    "  --shot T:FILE.png     write the screen as the viewer sees it at the first\n"
    "                        moment at or after virtual time T (may be repeated)\n"
    "  --until T             stop at virtual time T (exit status 0)\n"
    "  --dump-pictures DIR   right after the preparation, write every prepared\n"
    "                        picture to DIR: its block bytes as stored\n"
    "                        (zoomImage1..8.bin, saucerImage.bin,\n"
    "                        spriteFrame1..5.bin), a PNG of each in the default\n"
    "                        palette, and screen.png (default palette)\n"
    "  --record FILE         record the run; the name's ending says how: .gif an\n"
    "                        animated GIF, .mp4 H.264 video, .webm VP9 video\n"
    "  --fps N               frames per virtual second of the recording, 1..100\n"
    "                        (default 25 for a GIF, 60 for a video)\n"
    "  --record-scale S      each show pixel as S x S pixels of a video, 1..3\n"
    "                        (default 2, which keeps every colour exact)\n"
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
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
    "one file and a name too long for its folder.\n"
    "Exit status: 0 done, 1 fatal error or unwritable output (a missing or\n"
    "read-only folder, a full disk), 2 bad argument or refused output path.\n";

namespace {

std::string quoted(std::string_view s) { return quote(s); }

std::optional<double> parseNumber(std::string_view text) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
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

RunnerOptions parseOptions(const std::vector<std::string_view>& args) {
    RunnerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const auto needValue = [&]() -> std::string_view {
            if (hasValue) return value;
            if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " needs a value (see --help)");
            return args[++i];
        };

        if (arg == "--help" && !hasValue) {
            o.help = true;
        } else if (arg == "--version" && !hasValue) {
            o.version = true;
        } else if (arg == "--record") {
            const auto v = needValue();
            if (v.empty()) throw UsageError("bad --record value: expected a file name");
            o.recordFile = std::filesystem::path(std::string(v));
        } else if (arg == "--fps") {
            const auto v = needValue();
            int fps = 0;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), fps);
            if (ec != std::errc() || ptr != v.data() + v.size() || fps < 1 || fps > 100) {
                throw UsageError("bad --fps value " + quoted(v) + ": expected a whole number 1..100");
            }
            o.framesPerSecond = fps;
        } else if (arg == "--record-scale") {
            const auto v = needValue();
            if (v.size() != 1 || v[0] < '1' || v[0] > '3') {
                throw UsageError("bad --record-scale value " + quoted(v) + ": expected 1, 2 or 3");
            }
            o.recordScale = v[0] - '0';
        } else if (arg == "--seed") {
            const auto v = needValue();
            const auto seed = parseNumber(v);
            if (!seed) throw UsageError("bad --seed value " + quoted(v) + ": expected a number");
            o.seed = *seed;
        } else if (arg == "--start-time") {
            const auto v = needValue();
            const auto t = parseClockTime(v);
            if (!t) throw UsageError("bad --start-time value " + quoted(v) + ": expected HH:MM:SS");
            o.startSecondsSinceMidnight = *t;
        } else if (arg == "--keys") {
            const auto v = needValue();
            std::size_t pos = 0;
            while (pos < v.size()) {
                const auto start = v.find_first_not_of(" \t", pos);
                if (start == std::string_view::npos) break;
                const auto stop = std::min(v.find_first_of(" \t", start), v.size());
                const auto token = v.substr(start, stop - start);
                pos = stop;
                const auto colon = token.find(':');
                const auto when = colon == std::string_view::npos ? std::nullopt : parseSeconds(token.substr(0, colon));
                if (!when) throw UsageError("bad --keys entry " + quoted(token) + ": expected T:KEY with T in seconds");
                const auto key = parseKeyName(token.substr(colon + 1));
                if (!key) throw UsageError("bad --keys entry " + quoted(token) + ": unknown key (see --help)");
                o.keys.push_back({*when, *key});
            }
        } else if (arg == "--shot") {
            const auto v = needValue();
            const auto colon = v.find(':');
            const auto when = colon == std::string_view::npos ? std::nullopt : parseSeconds(v.substr(0, colon));
            if (!when || colon + 1 >= v.size()) {
                throw UsageError("bad --shot value " + quoted(v) + ": expected T:FILE.png with T in seconds");
            }
            o.shots.push_back({*when, std::filesystem::path(std::string(v.substr(colon + 1))),
                               std::string(v.substr(0, colon))});
        } else if (arg == "--until") {
            const auto v = needValue();
            const auto t = parseSeconds(v);
            if (!t) throw UsageError("bad --until value " + quoted(v) + ": expected seconds");
            o.untilNanos = *t;
        } else if (arg == "--dump-pictures") {
            const auto v = needValue();
            if (v.empty()) throw UsageError("bad --dump-pictures value: expected a directory");
            o.dumpDir = std::filesystem::path(std::string(v));
        } else {
            throw UsageError("unknown argument " + quoted(args[i]) + " (see --help)");
        }
    }
    return o;
}

}  // namespace vt::headless
