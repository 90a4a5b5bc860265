// The command line of vantorelisas-headless. Every error is one line that
// names the argument at fault.
#include "tools/headless/options.h"

#include <iterator>
#include <string>

#include "cli/reduce_flashing.h"
#include "platform/automatic_show.h"
#include "platform/decimal.h"
#include "platform/key_script.h"
#include "platform/quoted.h"
#include "tools/headless/key_file.h"
#include "tools/headless/show_length.h"

namespace vt::headless {

// The limits here are plain text, while the run itself goes by kLongestRunNanos, kIdleLimitNanos
// and kKeyQueueLength. Whoever changes one of those has to change the words too.
const cli::Program kProgram{
    "vantorelisas-headless", "[options]", "Runs the show on a virtual clock with scripted keys, without a window.",
    "Times T are virtual seconds, at most 86400 (24 hours), and a run stops at\n"
    "86400 s at the latest, as at --until, whatever its keys make of the show.\n"
    "The phases entered are traced on stderr with their virtual time. Without\n"
    "--until the run ends when the show waits for a key the script never sends,\n"
    "or has gone on polling for one for 600 virtual seconds after the last.\n"
    "The show holds at most 64 keys unread, as a keyboard does: a key due while\n"
    "64 wait is dropped (the trace says how many were), as in the window.\n"
    "An option with a value is given once, but for --keys and --shot; --fps and\n"
    "--record-scale go with --record, --record-scale with a video only.\n"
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

// The value as `parse` reads it, or a UsageError naming the option and what it expects.
template <class Parse>
auto parsedValue(const char* option, std::string_view v, Parse parse, const char* expected) {
    const auto value = parse(v);
    // The test is on whether there is a value, not on the value itself, so a parsed 0 is accepted.
    if (!value) throw cli::UsageError(std::string("bad --") + option + " value " + quote(v) + ": expected " + expected);
    return *value;
}

// Adds the keys of a key file to `o`, and what else it gives.
void readKeysFile(RunnerOptions& o, const std::string& file) {
    // A bad file throws here, before anything in `o` has been touched. The keys are added behind
    // those already there, so --keys and --keys-file mix in the order of the command line.
    KeyScript script = readKeyFile(file, runLimit());
    o.keys.insert(o.keys.end(), std::make_move_iterator(script.keys.begin()), std::make_move_iterator(script.keys.end()));
    // Kept apart from `seed` and `startSecondsSinceMidnight`, so that --seed and --start-time win
    // wherever they stand on the command line; runHeadless makes the choice.
    o.fileSeed = script.seed;
    o.fileStartSecondsSinceMidnight = script.startSecondsSinceMidnight;
    // Only ever switched on: a file without the line must not undo a --reduce-flashing given
    // before it.
    if (script.reduceFlashing) o.reduceFlashing = true;
}

// A show time of the command line, at most kLongestRunNanos.
std::int64_t runTime(const char* option, std::string_view v) {
    // First whether the text is a time at all, then whether it lies within the longest run. --shot
    // takes the same two steps itself, because its time is only part of the value.
    const std::int64_t t = parsedValue(option, v, parseShowTime, "seconds");
    checkShowTime(option, v, t);
    return t;
}

}  // namespace

// Strict about the form: exactly eight characters with two digits in each part, so "9:30:00" is
// refused, and so is "24:00:00". The length is tested first, which keeps the indexing below in
// range.
std::optional<double> parseClockTime(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        // The pairs of digits start at 0, 3 and 6, stepping over the colons.
        const char a = text[static_cast<std::size_t>(3 * i)], b = text[static_cast<std::size_t>(3 * i + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    // 12:30:15 gives (12 * 60 + 30) * 60 + 15 = 45015.
    return (parts[0] * 60.0 + parts[1]) * 60.0 + parts[2];
}

// The handlers hold `o` by reference and fill it in when they are called, so `o` has to outlive
// the table. A bad value leaves a handler as a UsageError.
std::vector<cli::Option> optionTable(RunnerOptions& o) {
    using cli::UsageError;
    // Static because the table is given a pointer into the string, which must stay valid after
    // this function returns; the same goes for autoHelp.
    static const std::string keysHelp = std::string("press KEY T virtual seconds after the start; KEY is a "
                                                    "printable character or one of ") +
                                        kKeyNamesHelp + " (may be repeated)";
    static const std::string autoHelp =
        "play the automatic show, as vantorelisas --auto does: the keys " + automaticShowSummary() +
        ", besides those of --keys and --keys-file";
    // A null value name marks an option that takes no value, such as --auto. The closing `true` on
    // --keys and --shot lets them be given more than once.
    std::vector<cli::Option> table = {
        {"seed", 0, "VALUE", "seed the random generator with VALUE (a number) instead of the clock's reading",
         [&o](std::string_view v) { o.seed = parsedValue("seed", v, parseDecimal, "a number"); }},
        {"start-time", 0, "HH:MM:SS", "local time of day at the start (default 12:00:00)",
         [&o](std::string_view v) {
             o.startSecondsSinceMidnight = parsedValue("start-time", v, parseClockTime, "HH:MM:SS");
         }},
        {"keys", 0, "\"T:KEY ...\"", keysHelp.c_str(),
         [&o](std::string_view v) {
             try {
                 // The whole value is parsed before the first key is added, so one bad entry adds
                 // none of them. Repeated --keys add up in the order given.
                 for (auto& k : parseKeyEntries(v, runLimit())) o.keys.push_back(std::move(k));
             } catch (const KeyScriptError& e) {
                 throw UsageError(std::string("bad --keys value: ") + e.what());
             }
         },
         true},
        {"keys-file", 0, "FILE",
         "press the keys of FILE, a key script: T:KEY entries as for --keys, one or more a line, lines "
         "starting with # ignored, and \"seed VALUE\" and \"start-time SECONDS\" lines that stand for "
         "--seed and a start time, and a \"reduce-flashing\" line that stands for --reduce-flashing (as "
         "vantorelisas --save-keys writes them; --seed and --start-time win); FILE is a regular file of at "
         "most 1 MiB",
         [&o](std::string_view v) { readKeysFile(o, std::string(v)); }},
        {"auto", 0, nullptr, autoHelp.c_str(), [&o](std::string_view) { o.automatic = true; }},
        cli::reduceFlashingOption(o.reduceFlashing),
        {"shot", 0, "T:FILE.png",
         "write the picture a window would be showing at virtual time T (may be repeated); the PNG "
         "says in its Show-Time text from when that picture stood",
         [&o](std::string_view v) {
             // Split at the first colon, so the file name may hold more of them: "5:a:b.png" is
             // time 5 and file "a:b.png".
             const auto colon = v.find(':');
             const auto when = colon == std::string_view::npos ? std::nullopt : parseShowTime(v.substr(0, colon));
             // Without a colon `when` is empty and the test stops there; colon + 1 would otherwise
             // wrap round to 0 and pass for a name. The second half refuses an empty file name, as
             // in "5:".
             if (!when || colon + 1 >= v.size()) {
                 throw UsageError("bad --shot value " + quote(v) + ": expected T:FILE.png with T in seconds");
             }
             checkShowTime("shot", v, *when);
             // Shots stay in the order given here; runHeadless sorts its own copy by time. The
             // time is also kept as typed, so that messages can repeat it.
             o.shots.push_back({*when, std::filesystem::path(std::string(v.substr(colon + 1))),
                                std::string(v.substr(0, colon))});
         },
         true},
        {"until", 0, "T", "stop at virtual time T (exit status 0)",
         [&o](std::string_view v) { o.untilNanos = runTime("until", v); }},
        {"dump-pictures", 0, "DIR",
         "right after the preparation, write every prepared picture to DIR: its block bytes as stored "
         "(zoomImage1..8.bin, saucerImage.bin, spriteFrame1..5.bin), a PNG of each in the default palette, "
         "and screen.png (default palette)",
         [&o](std::string_view v) {
             // Only an empty name is refused at this point. The folder goes to checkOutputs with
             // the other outputs, before the show starts.
             if (v.empty()) throw UsageError("bad --dump-pictures value: expected a directory");
             o.dumpDir = std::filesystem::path(std::string(v));
         }},
    };
    // These write into `o.record`. Whether the recording settings are acceptable is left to
    // checkRecordingSettings, which playCommandLine passes to startProgram along with this table.
    for (auto& option : cli::recordingOptions(
             o.record, "record the run; the name's ending says how: .mp4 an H.264 High video to share anywhere "
                       "(colours within 3 of 255 but for single pixels at edges), .webm a lossless VP9 video for the "
                       "web (within 3), .gif an animated GIF at 25 frames a second (exact)"))
        table.push_back(std::move(option));
    return table;
}

}  // namespace vt::headless
