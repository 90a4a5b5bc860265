#include "app/finishing.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/end_signal_set.h"
#include "platform/quoted.h"
#include "platform/show_clock.h"

namespace vt {

namespace {

using Clock = std::chrono::steady_clock;
// Nothing is said of a recording that is complete within this.
constexpr auto kQuiet = std::chrono::seconds(1);
// How often the line is said again: in place, or as a line of its own.
constexpr auto kInPlaceEvery = std::chrono::milliseconds(200);
constexpr auto kLineEvery = std::chrono::seconds(5);
// How long an end signal is waited for between looks at the recording.
constexpr long kLookNanos = 100'000'000;
// A recording that has not moved on for this long is stuck: the program
// leaves without it. Far more than the slowest step of a busy machine.
constexpr auto kStuck = std::chrono::seconds(60);

[[noreturn]] void leaveWithout(const OutputTarget& target, const std::string& why) {
    removeOpenTemporaries(target);
    std::fprintf(stderr, "vantorelisas: %s\n", why.c_str());
    std::fflush(stderr);
    _exit(1);
}

std::string progressText(const std::string& name, const ReplayRecording::Progress& p) {
    const double end = secondsOf(p.endNanos.value_or(p.recordedNanos));
    const double done = std::min(secondsOf(p.recordedNanos), end);
    // 100 % only once the file is complete: the encoder's last frames take a while.
    const int percent = p.done ? 100 : end > 0 ? std::min(99, static_cast<int>(100.0 * done / end)) : 0;
    char text[64];
    std::snprintf(text, sizeof text, ": %d %% (%.1f of %.1f s of show)", percent, done, end);
    return "vantorelisas: finishing " + name + text;
}

}  // namespace

int finishRecording(ReplayRecording& recording, const OutputTarget& target) {
    const std::string name = printable(target.given.string());
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const sigset_t endSignals = endSignalSet();
    const auto began = Clock::now();
    auto nextLine = began + kQuiet;
    bool inPlace = false;  // a line on the terminal waits for its end
    bool said = false;
    bool cut = false;
    std::int64_t lastRecorded = -1;
    auto movedAt = began;
    while (!recording.waitDone(std::chrono::milliseconds(0))) {
        const timespec look{0, kLookNanos};
        const int signal = sigtimedwait(&endSignals, nullptr, &look);
        const bool stuck = signal <= 0 && Clock::now() - movedAt > kStuck;
        if ((signal > 0 || stuck) && inPlace) std::fputc('\n', stderr);
        if (signal > 0 || stuck) inPlace = false;
        if (stuck) {
            leaveWithout(target, "the recording has not moved on for " +
                                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStuck).count()) +
                                     " s: left without " + name);
        }
        if (signal > 0) {
            if (cut) leaveWithout(target, "left at once: " + name + " was not made");
            recording.cut();
            cut = true;
            std::fprintf(stderr,
                         "vantorelisas: %s ends where the recording has got to (again to leave at once, "
                         "without it)\n",
                         name.c_str());
        }
        const auto now = Clock::now();
        const auto progress = recording.progress();
        if (progress.recordedNanos != lastRecorded) {
            lastRecorded = progress.recordedNanos;
            movedAt = now;
        }
        if (now < nextLine) continue;
        const std::string line = progressText(name, progress);
        if (terminal) {
            std::fprintf(stderr, "\r%s\033[K", line.c_str());
            inPlace = true;
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        said = true;
        nextLine = now + (terminal ? kInPlaceEvery : kLineEvery);
    }
    if (inPlace) std::fputc('\n', stderr);
    try {
        recording.finish();
    } catch (const OutputError& e) {
        std::fprintf(stderr, "vantorelisas: the recording was not made: %s\n", e.what());
        return 1;
    }
    const double took = std::chrono::duration<double>(Clock::now() - began).count();
    if (recording.wasCut()) {
        const auto p = recording.progress();
        std::fprintf(stderr, "vantorelisas: %s holds the show up to %.1f s of %.1f, stopped there by a signal\n",
                     name.c_str(), secondsOf(recording.endNanos()), secondsOf(p.endNanos.value_or(0)));
    } else if (said) {
        std::fprintf(stderr, "vantorelisas: %s is complete, %.1f s after the show\n", name.c_str(), took);
    }
    return 0;
}

}  // namespace vt
