#pragma once
// The last resort of every ending: once the end is asked for (a close, a
// signal, the display lost, or the show over), the program has a few seconds
// to wind down; a shutdown still running then leaves through _exit with one
// line on stderr and status 1, rather than hang where nobody can see it.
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

    // Any thread: the shutdown has begun. Later calls keep the first deadline.
    void arm();
    // The shutdown is over in time.
    void stop();

private:
    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;  // guarded by mutex_
    bool stopped_ = false;
};

}  // namespace vt
