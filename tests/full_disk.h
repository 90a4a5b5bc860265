#pragma once
// File calls whose every write finds the disk full.
#include <cerrno>

#include "output/file.h"

namespace vt::testing {

inline FileSystemCalls fullDiskCalls() {
    FileSystemCalls full = systemFileCalls();
    full.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    return full;
}

}  // namespace vt::testing
