#pragma once
// The last resort of every ending: once the end is asked for (a close, a
// signal, the display lost, or the show over), the program has a few seconds
// to wind down. Whatever still has work to finish (pictures to save, say)
// tells it of each step, and each step gives it those seconds again: only a
// shutdown that makes no progress for that long is ended, through _exit with
// one line on stderr that says what it was waiting for, and status 1, rather
// than hang where nobody can see it.
//
// The watch's thread exists only from the first arm() to stop().
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vt {

class ShutdownWatchdog {
public:
    explicit ShutdownWatchdog(std::chrono::milliseconds limit = std::chrono::seconds(2)) : limit_(limit) {}
    ~ShutdownWatchdog() { stop(); }
    ShutdownWatchdog(const ShutdownWatchdog&) = delete;
    ShutdownWatchdog& operator=(const ShutdownWatchdog&) = delete;

    // Any thread: the shutdown has begun. Later calls change nothing.
    void arm();
    // Any thread: what the shutdown waits for now, for the line that would
    // end it ("the show's thread to end"); a text that outlives the watch.
    void waitingFor(const char* what);
    // Any thread: a step of the shutdown is done; the limit starts again.
    void progress();
    // The shutdown is over in time.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;  // guarded by mutex_, as everything below
    Clock::time_point deadline_{};
    const char* waitingFor_ = "the show's thread to end";
    bool stopped_ = false;
};

}  // namespace vt
