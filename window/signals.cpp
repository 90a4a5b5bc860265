/*
 * Turns end signals into plain function calls: once blocked, they stay pending until the watch's
 * thread collects them with sigwait.
 */
#include "window/signals.h"

#include <pthread.h>
#include <signal.h>

#include "platform/end_signal_set.h"

namespace vt {

void blockEndSignals() {
    const sigset_t signals = endSignalSet();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void EndSignalWatch::start(std::function<void()> onSignal) {
    stopping_.store(false);
    thread_ = std::thread([this, onSignal = std::move(onSignal)] {
        const sigset_t signals = endSignalSet();
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0) continue;
            if (stopping_.load()) return;
            onSignal();
        }
    });
}

void EndSignalWatch::stop() {
    if (!thread_.joinable()) return;
    // Set before the signal is sent, so that the watch takes this SIGTERM as its own end and does
    // not call onSignal().
    stopping_.store(true);
    pthread_kill(thread_.native_handle(), SIGTERM);  // ends its sigwait
    thread_.join();
}

}  // namespace vt
