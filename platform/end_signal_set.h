#pragma once
// The signals that ask a program to end: SIGINT (Ctrl+C), SIGTERM, and
// SIGHUP (the terminal it was started from closed).
#include <signal.h>

namespace vt {

inline sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace vt
