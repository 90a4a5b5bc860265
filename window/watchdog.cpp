#include "window/watchdog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vt {

void ShutdownWatchdog::arm() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || stopped_) return;
    deadline_ = Clock::now() + limit_;
    thread_ = std::thread([this] {
        std::unique_lock wait(mutex_);
        while (!stopped_) {
            if (Clock::now() < deadline_) {
                cv_.wait_until(wait, deadline_);
                continue;
            }
            // Whatever holds the shutdown up may hold stdio's locks too.
            char line[240];
            const int n = std::snprintf(line, sizeof line,
                                        "%s: did not end within %.0f s of being asked (still waiting for %s, with no progress); leaving at once\n",
                                        program_invocation_short_name,
                                        std::chrono::duration<double>(limit_).count(), waitingFor_);
            const std::size_t length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof line - 1);
            if (write(STDERR_FILENO, line, length) < 0) {
                // Nothing more can be said.
            }
            _exit(1);
        }
    });
}

void ShutdownWatchdog::waitingFor(const char* what) {
    std::lock_guard lock(mutex_);
    waitingFor_ = what;
    deadline_ = Clock::now() + limit_;
}

void ShutdownWatchdog::progress() {
    std::lock_guard lock(mutex_);
    deadline_ = Clock::now() + limit_;
}

void ShutdownWatchdog::stop() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        t = std::move(thread_);
    }
    cv_.notify_all();
    if (t.joinable()) t.join();
}

}  // namespace vt
