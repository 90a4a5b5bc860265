// The show in a window: SDL on this thread, the show on a thread of its own.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/recording_options.h"
#include "cli/reduce_flashing.h"
#include "output/background_recorder.h"
#include "output/check_outputs.h"
#include "output/file.h"
#include "output/recorder.h"
#include "platform/automatic_show.h"
#include "platform/key_script.h"
#include "platform/quoted.h"
#include "show/show.h"
#include "window/platform.h"

namespace {

// Sets up and runs one program from start to exit status. The options are parsed into locals of
// main, the output paths are checked before a window opens, and the show then runs inside
// platform.run while the recorder, if asked for, takes its pictures through the show side. Once
// run has returned, main ends the recording first and writes the key script second. The key script
// is gathered on the way: the seed comes from a hook during the show, the start time and the keys
// from the show side after it.
const vt::cli::Program kProgram{
    "vantorelisas", "[options]", "Plays the Vantorelisas show in a window: once, or again and again with --loop.",
    "Keys: any key moves the show on; ? shows the credits page; Escape ends the\n"
    "preparation (and the program) or the current scene; Alt+Enter switches to the\n"
    "full screen and back; Print Screen saves the picture as a PNG, with its show\n"
    "time (it is no key of the show). The show holds at most 64 keys unread, as a\n"
    "keyboard does: a key pressed while 64 wait is dropped (--save-keys keeps it,\n"
    "and a replay drops it the same way).\n"
    "With --auto, keys pressed still reach the show, as keys besides the script's:\n"
    "one moves the show on early, and the script's keys still come at their times.\n"
    "A recording is encoded on a thread of its own while the show plays; should\n"
    "the encoder fall behind by two seconds, the pictures it has no room for are\n"
    "left out, and the program says so at the end. --fps and --record-scale go\n"
    "with --record, --record-scale with a video only; an option with a value is\n"
    "given once.\n"
    "Exit status: 0 done, closed or interrupted; 1 no window, a fatal error or a\n"
    "key file or recording that could not be written; 2 bad argument or refused\n"
    "path.\n"};

// Pictures waiting for the recording's encoder: two seconds of the show.
constexpr int kRecordingSlots = 120;

// A show time in seconds, to the millisecond, for messages.
std::string secondsText(std::int64_t nanos) {
    // The longest value still fits: the largest 64-bit count of nanoseconds gives 9223372036.855,
    // 14 characters. 1,500,000,000 gives "1.500".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(nanos) / 1e9);
    return text;
}

// A variable that is set but empty counts as not set, so DISPLAY="" does not pass for a display.
bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

// A problem found before the show returns at once. One found after it is only reported and noted
// in the status, so that a failed recording does not keep the key file from being written.
int main(int argc, char** argv) {
    // A closed pipe on stderr must not end the show or its recording: what
    // cannot be said is dropped, as in the headless runner.
    std::signal(SIGPIPE, SIG_IGN);
    // The option callbacks below write into these locals by reference, so their values count only
    // after startProgram has returned.
    vt::SdlPlatform::Options window;
    std::optional<std::filesystem::path> saveKeys;
    bool automatic = false, loop = false, reduceFlashing = false;
    // The option table gets only a pointer to this text, so the string has to outlive the table; a
    // temporary would leave the pointer dangling.
    static const std::string autoHelp = "play the show with no one at the keyboard: the keys " +
                                        vt::automaticShowSummary() +
                                        " (T:KEY, T in seconds of show time) let every scene run its course";
    vt::cli::RecordingRequest record;
    // --help and --version come with every program.
    std::vector<vt::cli::Option> options = {
        {"fullscreen", 0, nullptr, "start full screen (Alt+Enter switches to a window and back)",
         [&](std::string_view) { window.fullscreen = true; }},
        {"auto", 0, nullptr, autoHelp.c_str(), [&](std::string_view) { automatic = true; }},
        vt::cli::reduceFlashingOption(reduceFlashing),
        {"loop", 0, nullptr,
         "after the closing line, play the show again with a new seed, until the window is closed or the "
         "program is signalled (Escape while the pictures are prepared ends it too); not with --save-keys or --record",
         [&](std::string_view) { loop = true; }},
        {"save-keys", 0, "FILE",
         "when the show ends, write the keys pressed during it (with --auto, the script's too) to FILE as a "
         "key script, with the seed, the time of day it started at and --reduce-flashing if given: "
         "vantorelisas-headless --keys-file FILE (without --auto) plays the same show again",
         [&](std::string_view v) {
             // An empty name is refused while the options are read, so saveKeys, once set, holds a
             // name that is not empty.
             if (v.empty()) throw vt::cli::UsageError("bad --save-keys value: expected a file name");
             saveKeys = std::filesystem::path(std::string(v));
         }},
    };
    for (auto& option : vt::cli::recordingOptions(
             record, "record the show as it plays; the name's ending says how: .mp4 an H.264 High video to "
                     "share anywhere, .webm a lossless VP9 video for the web, .gif an animated GIF at 25 frames a "
                     "second (the same file as vantorelisas-headless --record makes of the saved keys)"))
        options.push_back(std::move(option));
    // These rules concern options together. A single option's callback cannot decide them, since
    // the other option may come later on the command line.
    const auto checkTogether = [&] {
        using vt::cli::UsageError;
        // Each new show of a loop would put its own seed over the last one in the one KeyScript
        // kept below.
        if (loop && saveKeys) throw UsageError("--save-keys cannot go with --loop: a key file replays one show");
        if (loop && record.file) throw UsageError("--record cannot go with --loop: a recording keeps one show");
        vt::cli::checkRecordingSettings(record);
    };
    // A status means that the program ends here. The test is for the presence of a status, not its
    // value, so a status of 0 returns too.
    if (const auto status = vt::cli::startProgram(kProgram, argc, argv, options, checkTogether)) return *status;
    // Checked before the show, so that a show is never watched for nothing.
    vt::OutputRequests requests;
    // The text before the path names the option, so that a message about a refused path can tell
    // the two outputs apart.
    if (saveKeys) requests.files.push_back({"--save-keys " + vt::shortPrintable(saveKeys->string()), *saveKeys});
    if (record.file) {
        requests.recording = vt::OutputRequest{"--record " + vt::shortPrintable(record.file->string()), *record.file};
    }
    // Both stay empty unless their option was given; the code after the checks tests these rather
    // than the options.
    std::optional<vt::OutputTarget> keysTarget, recordTarget;
    try {
        vt::CheckedOutputs checked = vt::checkOutputs(requests);
        // The list of requests holds one file exactly when saveKeys is set, so front() is asked
        // for only in that case.
        if (saveKeys) keysTarget = checked.files.front();
        recordTarget = checked.recording;
    } catch (const vt::OutputError& e) {
        std::fprintf(stderr, "vantorelisas: %s\n", e.what());
        // The kind of error chooses the status, because a refused path and a file that cannot be
        // written end the program differently.
        return vt::exitStatusOf(e);
    }
    // Said before SDL is asked, which would only list the drivers it tried.
    // A video driver chosen by hand (kmsdrm on a console, say) is still tried.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
        std::fputs("vantorelisas: no display found (DISPLAY and WAYLAND_DISPLAY are unset); use "
                   "vantorelisas-headless to play the show without a window\n",
                   stderr);
        return 1;
    }
    vt::SdlPlatform platform(window);
    // start returns a reason only when it fails; an empty result means that the show can go on.
    if (auto why = platform.start()) {
        std::fprintf(stderr, "vantorelisas: the show cannot open a window: %s\n", why->c_str());
        return 1;
    }
    vt::SdlShowSide& side = platform.showPlatform();
    // Without --auto the script is empty rather than absent, so beginShow and keysAsPlayed are
    // called the same way in both cases.
    const std::vector<vt::ScriptedKey> script = automatic ? vt::automaticShowKeys() : std::vector<vt::ScriptedKey>{};
    // Started once there is a window, so that a show that cannot open one leaves no file.
    std::unique_ptr<vt::BackgroundRecorder> recorder;
    if (recordTarget) {
        try {
            // The callable refers to recordTarget and record instead of copying them. Both are
            // declared before the recorder and so outlive it.
            recorder = std::make_unique<vt::BackgroundRecorder>(
                [&] { return vt::openRecorder(*recordTarget, record.settings); }, kRecordingSlots);
        } catch (const vt::OutputError& e) {
            std::fprintf(stderr, "vantorelisas: %s\n", e.what());
            return 1;
        }
        // The side gets a bare pointer and main keeps the ownership, so the recorder must stay
        // alive for as long as the side may hand it pictures.
        side.recordTo(recorder.get());
    }
    vt::KeyScript keys;
    keys.reduceFlashing = reduceFlashing;
    vt::ShowHooks hooks;
    // The seed is written while the show runs and read only after platform.run has returned, when
    // the key script is put together.
    hooks.onSeed = [&keys](double seed) { keys.seed = seed; };
    const auto outcome = platform.run([&] {
        // Each show from nothing: its own device, show state and show clock.
        do {
            // Device and state are made anew in each round and destroyed at its end, so nothing
            // drawn or counted in them reaches the next show.
            auto device = std::make_unique<vt::Device>(side);
            auto state = std::make_unique<vt::ShowState>();
            state->reduceFlashing = reduceFlashing;
            // The script is handed over before runShow starts, and again for each show of a loop.
            side.beginShow(script);
            vt::runShow(*device, *state, hooks);
        } while (loop);
    });
    // The display is closed by now; a fatal error's message goes to the console.
    if (!outcome.fatalMessage.empty()) std::fprintf(stderr, "%s\n", outcome.fatalMessage.c_str());
    // Later failures turn only a 0 into 1. If the show itself ended with another status, that one
    // is kept, whatever happens to the files.
    int status = outcome.status;
    if (recorder) {
        try {
            // The recording ends at the show time reached when run returned, so this comes before
            // the count of dropped pictures is read.
            recorder->finish(side.nowNanos());
        } catch (const vt::OutputError& e) {
            std::fprintf(stderr, "vantorelisas: the recording was not made: %s\n", e.what());
            if (status == 0) status = 1;
        }
        // Reported even when finish has failed. Dropped pictures alone leave the status as it is.
        if (const auto dropped = recorder->dropped(); dropped.pictures > 0) {
            std::fprintf(stderr,
                         "vantorelisas: the recording fell behind the show: %d pictures from show time %s s on are "
                         "not in %s\n",
                         dropped.pictures, secondsText(dropped.firstNanos).c_str(),
                         vt::quote(record.file->string()).c_str());
        }
    }
    if (keysTarget) {
        // The start time and the admitted keys are read after the show, when no more keys can be
        // added to it.
        keys.startSecondsSinceMidnight = side.startSecondsSinceMidnight();
        // The script's keys with the viewer's, as the show took them.
        keys.keys = vt::keysAsPlayed(script, side.admittedKeys());
        // The text needs a name of its own: the writer gets only a pointer and a length into it.
        const std::string text = vt::formatKeyScript(keys);
        try {
            vt::writeFileAtomically(*keysTarget, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        } catch (const vt::OutputError& e) {
            std::fprintf(stderr, "vantorelisas: the keys were not saved: %s\n", e.what());
            return status == 0 ? 1 : status;
        }
    }
    return status;
}
