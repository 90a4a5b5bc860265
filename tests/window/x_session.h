#pragma once
// What the window tests need around the program under test: an Xvfb server
// of their own on a free display, child processes with their output, and a
// few X11 requests (find the window, read its pixels, ask it to close).
#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::xtest {

using Seconds = std::chrono::duration<double>;

// The full path of a program found on PATH, or nothing.
std::optional<std::string> findProgram(const std::string& name);

class XServer;
// Runs xdotool with `args` on `server`; "" when it did so, else what went wrong.
std::string xdotool(const XServer& server, std::vector<std::string> args);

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
};

// An Xvfb server on a display it picks itself (-displayfd), so that tests
// running side by side never share one.
class XServer {
public:
    XServer(int width, int height);
    ~XServer();
    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }  // ":N"
    Display* display() const { return display_; }
    std::map<std::string, std::string> env() const;  // DISPLAY for the programs under test

    // The top-level window titled `title`, once it is mapped.
    std::optional<Window> waitForWindow(const std::string& title, Seconds timeout);
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Geometry geometry(Window w);
    // The window's pixels as 0xRRGGBB, row by row.
    std::vector<std::uint32_t> grab(Window w, int width, int height);
    // Those of the rectangle at (x, y) in the window: as fast as the server
    // gives them, for tests that watch the pictures go by.
    std::vector<std::uint32_t> grab(Window w, int x, int y, int width, int height);
    void resize(Window w, int width, int height);
    void requestClose(Window w);  // WM_DELETE_WINDOW, as a window manager sends it
    bool exists(Window w);
    // There is no window manager: the tests read what a client asks of one.
    // _NET_WM_STATE requests for fullscreen sent to the root window from now on.
    void watchRootMessages();
    // Their actions (1 add, 0 remove) arriving within `timeout`.
    std::vector<long> fullscreenRequests(Seconds timeout);

private:
    std::unique_ptr<Child> server_;
    std::string name_;
    Display* display_ = nullptr;
};

}  // namespace vt::xtest
