// The headless run: the show on a virtual clock, with the screen shots, the
// picture dump and the phase trace.
#include "tools/headless/runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "device/device.h"
#include "platform/gif_recorder.h"
#include "platform/png_writer.h"
#include "show/show.h"

namespace vt::headless {

namespace {

constexpr const char* kName = "vantorelisas-headless";

// Thrown from the frame observer when the show polls on with no key to come.
struct IdleStop {};

// "[12.345678 s] ", the start of a trace line.
std::string stamp(std::int64_t nanos) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "[%.6f s] ", static_cast<double>(nanos) / static_cast<double>(kNanosPerSecond));
    return buf;
}

std::string timeText(std::int64_t nanos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(nanos) / static_cast<double>(kNanosPerSecond));
    return buf;
}

void writeBlockPicture(const std::filesystem::path& dir, const std::string& name, std::span<const float> store) {
    const auto bytes = blockBytesOf(store);
    writeFileAtomically(dir / (name + ".bin"), bytes);
    const BlockPicture pic = unpackBlock(store);
    writeFileAtomically(dir / (name + ".png"), encodePng(pic.width, pic.height, pic.attributes, defaultPalette()));
}

void dumpPictures(const std::filesystem::path& dir, const ShowState& s, const Screen& screen) {
    for (std::size_t k = 1; k <= 8; ++k) {
        writeBlockPicture(dir, "zoomImage" + std::to_string(k), std::span<const float>(s.zoomImage[k]));
    }
    writeBlockPicture(dir, "saucerImage", std::span<const float>(s.saucerImage));
    for (std::size_t k = 1; k <= 5; ++k) {
        writeBlockPicture(dir, "spriteFrame" + std::to_string(k), std::span<const float>(s.spriteBank[k]));
    }
    writeFileAtomically(dir / "screen.png", encodeScreenPng(screen, defaultPalette()));
}

// Fails before the run starts when an output directory is plainly unusable.
void checkOutputDirectory(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        throw OutputError("cannot write " + file.string() + ": " + dir.string() + " is not a directory");
    }
    if (::access(dir.c_str(), W_OK) != 0) {
        throw OutputError("cannot write " + file.string() + ": directory " + dir.string() + " is not writable");
    }
}

}  // namespace

int runHeadless(const RunnerOptions& options, std::ostream& trace) {
    HeadlessPlatform::Options po;
    po.startSecondsSinceMidnight = options.startSecondsSinceMidnight;
    po.untilNanos = options.untilNanos;
    HeadlessPlatform platform(po);
    platform.addKeys(options.keys);
    auto device = std::make_unique<Device>(platform);
    auto state = std::make_unique<ShowState>();
    Device& d = *device;

    std::vector<ShotRequest> shots = options.shots;
    std::stable_sort(shots.begin(), shots.end(),
                     [](const ShotRequest& a, const ShotRequest& b) { return a.atNanos < b.atNanos; });
    std::size_t nextShot = 0;
    std::string currentPhase = "startup";
    std::optional<std::int64_t> idleSince;

    try {
        for (const auto& shot : shots) checkOutputDirectory(shot.file);
        if (options.dumpDir) {
            std::error_code ec;
            std::filesystem::create_directories(*options.dumpDir, ec);
            checkOutputDirectory(*options.dumpDir / "screen.png");
        }
        if (options.recordFile) checkOutputDirectory(*options.recordFile);
    } catch (const OutputError& e) {
        trace << kName << ": " << e.what() << "\n";
        return 1;
    }
    std::unique_ptr<GifRecorder> recorder;
    if (options.recordFile) {
        try {
            recorder = std::make_unique<GifRecorder>(options.recordFile->string(), options.framesPerSecond);
        } catch (const std::runtime_error& e) {
            trace << kName << ": " << e.what() << "\n";
            return 1;
        }
    }

    const auto takeShots = [&](const Screen& screen, std::int64_t now) {
        while (nextShot < shots.size() && shots[nextShot].atNanos <= now) {
            writeFileAtomically(shots[nextShot].file, encodeScreenPng(screen));
            trace << stamp(now) << "shot " << shots[nextShot].file.string() << "\n";
            ++nextShot;
        }
    };
    platform.frameObserver = [&](const Screen& screen, std::int64_t now) {
        if (recorder) recorder->observe(screen, now);
        takeShots(screen, now);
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
    hooks.seed = options.seed;
    hooks.onPhase = [&](std::string_view phase) {
        currentPhase = phase;
        trace << stamp(platform.nowNanos()) << "phase " << phase << "\n";
    };
    if (options.dumpDir) {
        hooks.afterPreparation = [&](const ShowState& s) {
            dumpPictures(*options.dumpDir, s, d.screen());
            trace << stamp(platform.nowNanos()) << "pictures written to "
                  << options.dumpDir->string() << "\n";
        };
    }

    const auto at = [&] { return stamp(platform.nowNanos()); };
    const auto outputFailed = [&](const char* what) {
        trace << kName << ": " << what << "\n";
        d.closeScreen();
        return 1;  // the recorder, if any, removes its part file as it goes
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
        } else {
            trace << at() << "the show waits for a key that the script never sends (" << currentPhase
                  << "); run ended\n";
        }
        d.closeScreen();
        status = e.status;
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

    // Waits hand their picture to the observer as they end, but a run stopped
    // by --until ends inside one: the shots due by then show the last picture.
    if (pictureShown) {
        try {
            takeShots(d.screen(), platform.nowNanos());
        } catch (const std::runtime_error& e) {
            return outputFailed(e.what());
        }
    }
    if (recorder) {
        try {
            recorder->finish(platform.nowNanos());
        } catch (const std::runtime_error& e) {
            return outputFailed(e.what());
        }
        trace << at() << "recorded " << recorder->framesWritten() << " frames to " << options.recordFile->string()
              << "\n";
    }
    if (nextShot < shots.size()) {
        for (std::size_t i = nextShot; i < shots.size(); ++i) {
            trace << kName << ": --shot " << shots[i].timeText << ":" << shots[i].file.string()
                  << " not written: the run ended before that time\n";
        }
        return 1;
    }
    return status;
}

}  // namespace vt::headless
