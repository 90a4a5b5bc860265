#include "output/replay_recording.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

#include "device/fatal.h"
#include "platform/headless.h"

namespace vt {

namespace {
// Below the show's threads, so that the recording takes only what they leave.
constexpr int kRecordingNiceness = 10;

// Thrown from the picture observer: the replay ends here.
struct Stop {};

// The last picture of the show, held to its end, is written in steps of this
// much show time, each a step of progress and a place the recording may be cut.
constexpr std::int64_t kHeldStepNanos = 100'000'000;
}  // namespace

ReplayRecording::ReplayRecording(Open open, LiveShow& live, std::vector<ScriptedKey> script, Play play)
    : live_(live) {
    thread_ = std::thread([this, open = std::move(open), &live, script = std::move(script), play = std::move(play)] {
        work(open, live, script, play);
    });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return opened_ || done_; });
    if (opened_) return;
    lock.unlock();
    thread_.join();
    std::rethrow_exception(error_);
}

ReplayRecording::~ReplayRecording() {
    if (!thread_.joinable()) return;
    abandon_.store(true);
    live_.close();  // a replay waiting for it goes on, to its stop
    thread_.join();
}

void ReplayRecording::work(const Open& open, LiveShow& live, const std::vector<ScriptedKey>& script, const Play& play) {
    // On Linux a thread's nice value is its own, and the threads it starts
    // inherit it: the encoder's threads run at this one's priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRecordingNiceness);
    std::unique_ptr<Recorder> recorder;
    std::exception_ptr error;
    try {
        recorder = open();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        opened_ = recorder != nullptr;
        if (!opened_) {
            error_ = error;
            done_ = true;
        }
    }
    cv_.notify_all();
    if (!recorder) return;

    std::int64_t end = 0;
    try {
        end = replay(*recorder, live, script, play);
        if (abandon_.load()) return;  // the recorder, unfinished, takes its file with it
        recorder->finish(end);
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        error_ = error;
        endNanos_ = end;
        framesWritten_ = recorder->framesWritten();
        done_ = true;
    }
    cv_.notify_all();
}

std::int64_t ReplayRecording::replay(Recorder& recorder, LiveShow& live, const std::vector<ScriptedKey>& script,
                                     const Play& play) {
    const auto start = live.waitForStart();
    if (!start) return live.endNanos().value_or(0);  // ended before it had begun
    HeadlessPlatform::Options options;
    options.startSecondsSinceMidnight = start->startSecondsSinceMidnight;
    HeadlessPlatform platform(options, live);
    platform.addKeys(script);
    platform.frameObserver = [&](const Screen& screen, std::int64_t now) {
        if (cutAsked_.load(std::memory_order_relaxed) || abandon_.load(std::memory_order_relaxed)) throw Stop{};
        // Past the end of an interrupted show: a picture the window never showed.
        if (const auto end = live.endNanos(); end && now > *end) throw ProgramEnd{0};
        recorder.observe(screen, now);
        recordedNanos_.store(now, std::memory_order_relaxed);
    };
    Device device(platform);
    bool stopped = false;
    try {
        play(device, start->seed);
    } catch (const ProgramEnd&) {
        // The show followed ended here.
    } catch (const FatalError&) {
        // The show in the window met the same end.
    } catch (const Stop&) {
        stopped = true;
    }
    device.closeScreen();
    const auto cutAt = [&](std::int64_t t) {
        std::lock_guard lock(mutex_);
        cut_ = true;
        return t;
    };
    if (stopped) return cutAt(platform.nowNanos());
    // The replay is where the show ended, or, at the very end, just before
    // the show says so.
    const std::int64_t end = live.waitForEnd();
    for (std::int64_t t = recordedNanos_.load() + kHeldStepNanos; t < end; t += kHeldStepNanos) {
        if (cutAsked_.load() || abandon_.load()) return cutAt(t);
        recorder.advanceTo(t);
        recordedNanos_.store(t, std::memory_order_relaxed);
    }
    return end;
}

ReplayRecording::Progress ReplayRecording::progress() const {
    Progress p;
    p.recordedNanos = recordedNanos_.load(std::memory_order_relaxed);
    p.endNanos = live_.endNanos();
    std::lock_guard lock(mutex_);
    p.done = done_;
    if (done_) p.recordedNanos = endNanos_;
    return p;
}

void ReplayRecording::cut() { cutAsked_.store(true); }

bool ReplayRecording::waitDone(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return done_; });
}

void ReplayRecording::finish() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(error_);
}

int ReplayRecording::framesWritten() const {
    std::lock_guard lock(mutex_);
    return framesWritten_;
}

std::int64_t ReplayRecording::endNanos() const {
    std::lock_guard lock(mutex_);
    return endNanos_;
}

bool ReplayRecording::wasCut() const {
    std::lock_guard lock(mutex_);
    return cut_;
}

}  // namespace vt
