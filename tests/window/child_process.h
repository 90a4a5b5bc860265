#pragma once
// Programs the window tests start: found on PATH, run with their stdout and
// stderr read through pipes, signalled and waited for.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vt::xtest {

using Seconds = std::chrono::duration<double>;

// The full path of a program found on PATH, or nothing.
std::optional<std::string> findProgram(const std::string& name);

// Environment for the programs under test, X server or not.
std::map<std::string, std::string> programEnv();

// A child process with its stdout and stderr read through pipes.
class Child {
public:
    // `env` entries replace (or, with an empty value, remove) variables of
    // this process's environment.
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of stdout, without its newline; nothing on timeout or end.
    std::optional<std::string> readLine(Seconds timeout);
    // Reads lines until one equals (or, with prefix, starts with) `line`.
    bool waitForLine(const std::string& line, Seconds timeout, bool prefix = false);
    void signal(int sig);
    // The exit status (128 + signal when killed by one); nothing on timeout.
    std::optional<int> wait(Seconds timeout);
    pid_t pid() const { return pid_; }
    // When wait() saw it end (before its last output was read).
    std::chrono::steady_clock::time_point endedAt() const { return endedAt_; }
    // All of stderr, once the child has ended.
    const std::string& errors() const { return err_; }
    const std::vector<std::string>& linesRead() const { return lines_; }

private:
    void drain(bool block);
    pid_t pid_ = -1;
    int out_ = -1, errFd_ = -1;
    std::string outBuf_, err_;
    std::vector<std::string> lines_;
    std::optional<int> status_;
    std::chrono::steady_clock::time_point endedAt_{};
};

}  // namespace vt::xtest
