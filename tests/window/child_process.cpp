/*
 * Starts a program with its stdout and stderr on pipes, then reads, signals and reaps it from a
 * single thread. The constructor spawns the child and keeps the two read ends; readLine takes
 * stdout line by line, while wait polls for the exit and empties both pipes into the buffers as it
 * goes. A descriptor of -1 marks a pipe that is closed, and a set status_ marks a child already
 * reaped, whose pid must not be used again.
 */
#include "tests/window/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace vt::xtest {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds left for poll, cut off at 0 because a negative timeout would make poll wait
// without end.
int msLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With <= a trailing colon still yields its empty entry, which stands for the current
    // directory: "/bin:" tries /bin/name, then ./name.
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        // Variables named in env are left out here, so an empty value below removes one and no
        // name appears twice.
        if (env.count(key) == 0) envStrings.push_back(entry);
    }
    for (const auto& [key, value] : env)
        if (!value.empty()) envStrings.push_back(key + "=" + value);
    // These arrays point into envStrings and argvCopy, so neither may change before posix_spawn
    // has returned.
    std::vector<char*> envp, args;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (auto& s : argvCopy) args.push_back(s.data());
    args.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends out of other spawned programs; the dup2 copies at 1 and 2
    // do not inherit the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child starts with the usual signal state, whatever this test has.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's write ends must go, or the reads would never see the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    out_ = outPipe[0];
    errFd_ = errPipe[0];
}

Child::~Child() {
    if (pid_ > 0 && !status_) {
        // SIGKILL cannot be caught, so the waitpid that follows does not depend on the child's
        // cooperation.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (errFd_ >= 0) close(errFd_);
}

void Child::drain(bool block) {
    // Reads whatever both pipes hold; with block, until both are closed.
    // Both may have been read to their end already: poll would then only wait.
    while (out_ >= 0 || errFd_ >= 0) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        // A blocking drain gives up after a second of silence, so a grandchild that keeps a pipe
        // open and says nothing cannot hold it up.
        const int n = poll(fds, 2, block ? 1000 : 0);
        if (n <= 0) return;
        bool open = false;
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors and leaves their revents 0, so a pipe already closed
            // falls through here.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) {
                open = open || fds[i].fd >= 0;
                continue;
            }
            char buf[4096];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? outBuf_ : err_).append(buf, static_cast<std::size_t>(got));
                open = true;
            } else {
                (i == 0 ? out_ : errFd_) = -1;
                close(fds[i].fd);
            }
        }
        if (!block || !open || (out_ < 0 && errFd_ < 0)) return;
    }
}

std::optional<std::string> Child::readLine(Seconds timeout) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    for (;;) {
        // Buffered text comes first: one read may bring several lines, and wait may have collected
        // some too.
        const auto nl = outBuf_.find('\n');
        if (nl != std::string::npos) {
            std::string line = outBuf_.substr(0, nl);
            outBuf_.erase(0, nl + 1);
            lines_.push_back(line);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        pollfd fd{out_, POLLIN, 0};
        if (poll(&fd, 1, msLeft(until)) <= 0) return std::nullopt;
        char buf[4096];
        const ssize_t got = read(out_, buf, sizeof buf);
        if (got <= 0) {
            close(out_);
            out_ = -1;
        } else {
            outBuf_.append(buf, static_cast<std::size_t>(got));
        }
    }
}

bool Child::waitForLine(const std::string& line, Seconds timeout, bool prefix) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    // All lines share one deadline; those that do not match are consumed, but stay in linesRead.
    while (auto l = readLine(std::chrono::duration_cast<Seconds>(until - Clock::now()))) {
        if (*l == line || (prefix && l->rfind(line, 0) == 0)) return true;
    }
    return false;
}

void Child::signal(int sig) {
    if (pid_ > 0 && !status_) kill(pid_, sig);
}

std::optional<int> Child::wait(Seconds timeout) {
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // A child ended by SIGTERM, signal 15, gives 128 + 15 = 143.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            endedAt_ = Clock::now();
            drain(true);
            return status_;
        }
        if (Clock::now() >= until) return std::nullopt;
        // Emptying the pipes between checks lets a child blocked on a full pipe go on and exit.
        drain(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::map<std::string, std::string> programEnv() {
    // SDL loads libdbus for the screen saver and input methods and unloads it
    // at the end with allocations of its own still held: in a sanitizer build
    // the leak check would report those, not ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept, with ours last so that it prevails: "a=1" becomes
    // "a=1:detect_leaks=0".
    return {{"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0"}};
}

}  // namespace vt::xtest
