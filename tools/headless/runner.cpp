// The headless run: the show on a virtual clock, with the screen shots, the
// picture dump and the phase trace.
#include "tools/headless/runner.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "device/device.h"
#include "output/check_outputs.h"
#include "output/png_writer.h"
#include "output/recorder.h"
#include "platform/automatic_show.h"
#include "platform/quoted.h"
#include "show/show.h"
#include "tools/headless/show_length.h"

namespace vt::headless {

namespace {

constexpr const char* kName = "vantorelisas-headless";

// Thrown from the poll observer when the show polls on with no key to come.
struct IdleStop {};
// Thrown from the observers when an end signal has come.
struct SignalStop {
    int signal;
};

// How often the observers ask for end signals: a system call each time
// would cost more than the headless show does.
constexpr std::int64_t kSignalCheckNanos = 1'000'000;
constexpr int kSignalCheckCalls = 256;

// The picture the display shows, from the show time it was handed over.
struct ShownPicture {
    std::array<std::uint8_t, kPixelCount> pixels{};
    Palette palette{};
    std::int64_t at = 0;
    bool any = false;
};

std::string timeText(std::int64_t nanos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", secondsOf(nanos));
    return buf;
}

// "[12.345678 s] ", the start of a trace line.
std::string stamp(std::int64_t nanos) {
    // Appended, not "[" + ...: GCC 12 at -O3 takes the prepend for an overlapping copy (-Wrestrict).
    std::string s = "[";
    s += timeText(nanos);
    s += " s] ";
    return s;
}

struct DumpedBlock {
    std::string name;
    std::span<const float> store;
};

std::vector<DumpedBlock> dumpedBlocks(const ShowState& s) {
    std::vector<DumpedBlock> blocks;
    for (std::size_t k = 1; k <= 8; ++k) blocks.push_back({"zoomImage" + std::to_string(k), s.zoomImage[k]});
    blocks.push_back({"saucerImage", s.saucerImage});
    for (std::size_t k = 1; k <= 5; ++k) blocks.push_back({"spriteFrame" + std::to_string(k), s.spriteBank[k]});
    return blocks;
}

constexpr const char* kDumpedScreen = "screen.png";

// Every file --dump-pictures writes, by name.
std::vector<std::string> dumpFileNames(const ShowState& s) {
    std::vector<std::string> names;
    for (const auto& b : dumpedBlocks(s)) {
        names.push_back(b.name + ".bin");
        names.push_back(b.name + ".png");
    }
    names.push_back(kDumpedScreen);
    return names;
}

using DumpTargets = std::map<std::string, OutputTarget>;

void dumpPictures(const DumpTargets& targets, const ShowState& s, const Screen& screen) {
    for (const auto& b : dumpedBlocks(s)) {
        writeFileAtomically(targets.at(b.name + ".bin"), blockBytesOf(b.store));
        const BlockPicture pic = unpackBlock(b.store);
        writeFileAtomically(targets.at(b.name + ".png"),
                            encodePng(pic.width, pic.height, pic.attributes, defaultPalette()));
    }
    writeFileAtomically(targets.at(kDumpedScreen), encodeScreenPng(screen, defaultPalette()));
}

// Every output of the run as the command line names it; the shots in the
// order taken.
OutputRequests outputRequests(const RunnerOptions& options, const std::vector<ShotRequest>& shots,
                              const ShowState& s) {
    OutputRequests requests;
    if (options.dumpDir) {
        requests.folder = FolderRequest{"--dump-pictures " + shortPrintable(options.dumpDir->string()),
                                        *options.dumpDir, dumpFileNames(s)};
    }
    for (const auto& shot : shots) {
        requests.files.push_back({"--shot " + shortPrintable(shot.timeText + ":" + shot.file.string()), shot.file});
    }
    if (options.record.file) {
        requests.recording =
            OutputRequest{"--record " + shortPrintable(options.record.file->string()), *options.record.file};
    }
    return requests;
}

}  // namespace

int runHeadless(const RunnerOptions& options, std::ostream& trace, EndSignals* signals, PictureWatcher* watcher) {
    HeadlessPlatform::Options po;
    po.startSecondsSinceMidnight = options.startSecondsSinceMidnight.value_or(
        options.fileStartSecondsSinceMidnight.value_or(kDefaultStartSecondsSinceMidnight));
    po.untilNanos = options.untilNanos;
    po.longestNanos = kLongestRunNanos;
    HeadlessPlatform platform(po);
    // The script first: a key of the command line at the same time comes
    // after it, as a viewer's key does in the window.
    if (options.automatic) platform.addKeys(automaticShowKeys());
    platform.addKeys(options.keys);
    auto device = std::make_unique<Device>(platform);
    auto state = std::make_unique<ShowState>();
    state->reduceFlashing = options.reduceFlashing;
    Device& d = *device;

    std::vector<ShotRequest> shots = options.shots;
    std::stable_sort(shots.begin(), shots.end(),
                     [](const ShotRequest& a, const ShotRequest& b) { return a.atNanos < b.atNanos; });
    std::size_t nextShot = 0;
    std::string currentPhase = "startup";
    std::optional<std::int64_t> idleSince;

    CheckedOutputs outputs;
    std::unique_ptr<Recorder> recorder;
    try {
        outputs = checkOutputs(outputRequests(options, shots, *state));
        if (outputs.recording) recorder = openRecorder(*outputs.recording, options.record.settings);
    } catch (const OutputError& e) {
        trace << kName << ": " << e.what() << "\n";
        return exitStatusOf(e);
    }
    bool pictureDumped = false;

    // A shot at T is the picture handed over last at or before T: what a
    // window would be showing then. It is known once the next one comes.
    auto shown = std::make_unique<ShownPicture>();
    const auto takeShots = [&](std::int64_t before) {
        while (nextShot < shots.size() && shots[nextShot].atNanos < before) {
            writeFileAtomically(outputs.files[nextShot], encodeShownPicture(shown->pixels, shown->palette, shown->at));
            trace << stamp(shots[nextShot].atNanos) << "shot " << printable(shots[nextShot].file.string())
                  << " (the picture of " << timeText(shown->at) << " s)\n";
            ++nextShot;
        }
    };
    std::int64_t nextSignalCheck = 0;
    int callsSinceSignalCheck = 0;
    const auto checkSignals = [&](std::int64_t now) {
        if (!signals || (now < nextSignalCheck && ++callsSinceSignalCheck < kSignalCheckCalls)) return;
        nextSignalCheck = now + kSignalCheckNanos;
        callsSinceSignalCheck = 0;
        if (const int sig = signals->take()) throw SignalStop{sig};
    };
    platform.frameObserver = [&](const Screen& screen, std::int64_t now) {
        checkSignals(now);
        if (recorder) recorder->observe(screen, now);
        if (watcher) watcher->observe(screen, now);
        if (nextShot == shots.size()) return;
        // Before the first picture there is nothing to see: a shot then is the first.
        if (shown->any) takeShots(now);
        shown->pixels = screen.pixels;
        shown->palette = screen.palette;
        shown->at = now;
        shown->any = true;
        takeShots(now);
    };
    platform.pollObserver = [&](std::int64_t now) {
        checkSignals(now);
        if (options.untilNanos) return;
        if (platform.pendingKeys() > 0) {
            idleSince.reset();
        } else if (!idleSince) {
            idleSince = now;
        } else if (now - *idleSince > kIdleLimitNanos) {
            throw IdleStop{};
        }
    };

    ShowHooks hooks;
    hooks.seed = options.seed ? options.seed : options.fileSeed;
    hooks.onPhase = [&](std::string_view phase) {
        currentPhase = phase;
        trace << stamp(platform.nowNanos()) << "phase " << phase << "\n";
    };
    if (options.dumpDir) {
        hooks.afterPreparation = [&](const ShowState& s) {
            dumpPictures(outputs.folderFiles, s, d.screen());
            outputs.folder->keep();
            pictureDumped = true;
            trace << stamp(platform.nowNanos()) << "pictures written to "
                  << printable(options.dumpDir->string()) << "\n";
        };
    }

    const auto at = [&] { return stamp(platform.nowNanos()); };
    const auto outputFailed = [&](const char* what) {
        trace << kName << ": " << what << "\n";
        d.closeScreen();
        return 1;  // the recorder, if any, takes its unfinished file with it
    };
    int status = 0;
    bool pictureShown = true;  // until endProgram takes the display away
    try {
        runShow(d, *state, hooks);
        d.closeScreen();
        trace << at() << "the show ended\n";
    } catch (const ProgramEnd& e) {
        if (!d.screen().open) {
            pictureShown = false;
            trace << at() << "the program ended during " << currentPhase << "\n";
        } else if (options.untilNanos && platform.nowNanos() >= *options.untilNanos) {
            trace << at() << "stopped at --until, during " << currentPhase << "\n";
        } else if (platform.nowNanos() >= kLongestRunNanos) {
            trace << at() << "stopped at 24 hours of show time, the longest a run may take, during " << currentPhase
                  << "\n";
        } else {
            trace << at() << "the show waits for a key that the script never sends (" << currentPhase
                  << "); run ended\n";
        }
        d.closeScreen();
        status = e.status;
    } catch (const SignalStop& stop) {
        trace << at() << "stopped by SIG" << sigabbrev_np(stop.signal) << ", during " << currentPhase << "\n";
        d.closeScreen();
    } catch (const IdleStop&) {
        trace << at() << "no scripted key is left and " << currentPhase << " goes on polling for one; run ended\n";
        d.closeScreen();
    } catch (const FatalError& e) {
        trace << kName << ": " << e.what() << " (" << currentPhase << ", at " << timeText(platform.nowNanos())
              << " s)\n";
        d.closeScreen();
        return 1;
    } catch (const std::runtime_error& e) {  // an output that could not be written
        return outputFailed(e.what());
    }

    if (const auto dropped = platform.droppedKeys()) {
        trace << at() << dropped << (dropped == 1 ? " key was" : " keys were") << " dropped, due while "
              << kKeyQueueLength << " waited unread\n";
    }

    // The last picture stands until the run ends (and at its end, unless the
    // program took the display away).
    if (shown->any) {
        try {
            takeShots(platform.nowNanos() + (pictureShown ? 1 : 0));
        } catch (const std::runtime_error& e) {
            return outputFailed(e.what());
        }
    }
    if (watcher) watcher->finish(platform.nowNanos());
    if (recorder) {
        try {
            recorder->finish(platform.nowNanos());
        } catch (const std::runtime_error& e) {
            return outputFailed(e.what());
        }
        trace << at() << "recorded " << recorder->framesWritten() << " frames to "
              << printable(options.record.file->string()) << "\n";
    }
    if (options.dumpDir && !pictureDumped) {
        trace << kName << ": --dump-pictures " << shortPrintable(options.dumpDir->string())
              << " not written: the run ended during " << currentPhase << ", before the pictures were made\n";
        status = 1;
    }
    if (nextShot < shots.size()) {
        for (std::size_t i = nextShot; i < shots.size(); ++i) {
            trace << kName << ": --shot " << shortPrintable(shots[i].timeText + ":" + shots[i].file.string())
                  << " not written: the run ended before that time\n";
        }
        status = 1;
    }
    return status;
}

}  // namespace vt::headless
