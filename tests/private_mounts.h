#pragma once
// File systems mounted for one test: seen only by this test process and its
// children, and gone with them, so that a failed test leaves no mount behind.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace vt::testing {

// Gives this process mounts of its own. Empty, or why it cannot (for GTEST_SKIP).
inline std::string enterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("this process may not have mounts of its own (unshare: ") + std::strerror(errno) + ")";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot keep mounts private (") + std::strerror(errno) + ")";
    }
    return {};
}

// A tmpfs at `where` for the life of the object; `error` says why not.
struct TmpfsMount {
    TmpfsMount(std::filesystem::path at, unsigned long flags, const std::string& options) : where(std::move(at)) {
        error = enterPrivateMounts();
        if (!error.empty()) return;
        std::filesystem::create_directories(where);
        if (::mount("tmpfs", where.c_str(), "tmpfs", flags, options.c_str()) != 0) {
            error = std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
            return;
        }
        mounted = true;
    }
    ~TmpfsMount() {
        if (mounted) ::umount2(where.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    std::filesystem::path where;
    std::string error;
    bool mounted = false;
};

}  // namespace vt::testing
