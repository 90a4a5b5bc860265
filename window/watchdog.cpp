/*
 * Keeps a thread asleep until either stop() notifies it or the deadline passes, in which case it
 * ends the process itself. The mutex covers thread_ and stopped_, so arm() and stop() may come
 * from different threads.
 */
#include "window/watchdog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vt {

void ShutdownWatchdog::arm() {
    std::lock_guard lock(mutex_);
    // After stop() no new watch is started.
    if (thread_.joinable() || stopped_) return;
    const auto deadline = std::chrono::steady_clock::now() + limit_;
    thread_ = std::thread([this, deadline] {
        std::unique_lock wait(mutex_);
        if (cv_.wait_until(wait, deadline, [this] { return stopped_; })) return;
        // Whatever holds the shutdown up may hold stdio's locks too.
        char line[160];
        const int n = std::snprintf(line, sizeof line,
                                    "%s: the program did not end within %.0f s of being asked; leaving at once\n",
                                    program_invocation_short_name, std::chrono::duration<double>(limit_).count());
        // snprintf returns the length the full text would have: 200 is cut to the 159 characters
        // that fit.
        const std::size_t length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof line - 1);
        if (write(STDERR_FILENO, line, length) < 0) {
            // Nothing more can be said.
        }
        // Runs no destructors or exit handlers, which could hang as well.
        _exit(1);
    });
}

void ShutdownWatchdog::stop() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        t = std::move(thread_);
    }
    cv_.notify_all();
    // Joined without the lock, which the watch needs to wake up.
    if (t.joinable()) t.join();
}

}  // namespace vt
