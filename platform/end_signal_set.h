#pragma once
// The signals that ask a program to end: SIGINT (Ctrl+C) and SIGTERM.
#include <signal.h>

namespace vt {

inline sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace vt
