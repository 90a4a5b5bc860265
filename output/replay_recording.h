#pragma once
// The window's recording: not a copy of the pictures the window shows but a
// replay of the same show on a headless platform of its own (a window and a
// headless replay of its keys show the same pictures), on a thread below the
// show's priority. The replay follows the show in the window
// (platform/live_show.h): it may fall behind and never loses a picture, and
// what it has still to record when the show is over it records then.
//
// It holds no pictures of its own: one show being replayed and the
// encoder's own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "device/device.h"
#include "output/recorder.h"
#include "platform/live_show.h"

namespace vt {

class ReplayRecording {
public:
    using Open = std::function<std::unique_ptr<Recorder>()>;
    // Plays the show on `device` with the seed given: what the window plays.
    using Play = std::function<void(Device& device, double seed)>;

    // Runs `open` on the recording's thread and throws what it throws; then
    // replays `live` with `script`, the keys scripted before it, as the
    // window's show has them besides the live ones.
    ReplayRecording(Open open, LiveShow& live, std::vector<ScriptedKey> script, Play play);
    // Without finish(): the recording is abandoned and leaves no file (and
    // `live` is closed, should its show not have ended).
    ~ReplayRecording();
    ReplayRecording(const ReplayRecording&) = delete;
    ReplayRecording& operator=(const ReplayRecording&) = delete;

    struct Progress {
        std::int64_t recordedNanos = 0;        // show time the replay has recorded up to
        std::optional<std::int64_t> endNanos;  // the show's end, once it is over
        bool done = false;                     // the file is finished (or failed)
    };
    Progress progress() const;
    // Any thread: the replay ends where it has got to and the file is
    // finished there, a whole recording of the show up to that moment.
    void cut();
    // Blocks for the file to be complete, at most `limit`; true when it is.
    bool waitDone(std::chrono::milliseconds limit);
    // Blocks until the file is complete, then puts it in place. Throws
    // OutputError, also for an error met on the way.
    void finish();
    int framesWritten() const;
    // Where the recording ends: the show's end, or where it was cut.
    std::int64_t endNanos() const;
    bool wasCut() const;

private:
    void work(const Open& open, LiveShow& live, const std::vector<ScriptedKey>& script, const Play& play);
    // Replays the show into `recorder`; returns the show time to finish at.
    std::int64_t replay(Recorder& recorder, LiveShow& live, const std::vector<ScriptedKey>& script, const Play& play);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool opened_ = false;
    bool done_ = false;
    std::exception_ptr error_;  // from opening, replaying or encoding
    int framesWritten_ = 0;
    std::int64_t endNanos_ = 0;
    bool cut_ = false;

    LiveShow& live_;
    std::atomic<std::int64_t> recordedNanos_{0};
    std::atomic<bool> cutAsked_{false};
    std::atomic<bool> abandon_{false};

    std::thread thread_;
};

}  // namespace vt
