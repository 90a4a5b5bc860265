#pragma once
// The signals that end the program (SIGINT, SIGTERM, SIGHUP), taken by a
// thread of ours with sigwait rather than by a handler, so that ending may
// take locks and wake waits like any other request to end.
#include <atomic>
#include <functional>
#include <thread>

namespace vt {

// Main thread, before any other thread starts (SDL's included): every thread
// made from now on inherits the end signals blocked.
void blockEndSignals();

class EndSignalWatch {
public:
    EndSignalWatch() = default;
    ~EndSignalWatch() { stop(); }
    EndSignalWatch(const EndSignalWatch&) = delete;
    EndSignalWatch& operator=(const EndSignalWatch&) = delete;

    // Calls `onSignal` on the watch's thread for each end signal that arrives.
    void start(std::function<void()> onSignal);
    void stop();

private:
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace vt
