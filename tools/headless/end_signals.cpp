#include "tools/headless/end_signals.h"

#include <signal.h>

#include <csignal>
#include <cstdlib>

#include "platform/end_signal_set.h"

namespace vt::headless {

EndSignals::EndSignals() {
    const sigset_t set = endSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int EndSignals::take() {
    const sigset_t set = endSignalSet();
    // Without waiting: nothing pending is -1 (EAGAIN).
    const timespec now{0, 0};
    const int sig = sigtimedwait(&set, nullptr, &now);
    if (sig > 0 && received_ == 0) received_ = sig;
    return sig > 0 ? sig : 0;
}

void EndSignals::endAsReceived() const {
    std::signal(received_, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, received_);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(received_);
    std::abort();  // not reached: the default action ends the program
}

}  // namespace vt::headless
