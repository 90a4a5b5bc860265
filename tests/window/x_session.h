#pragma once
// What the window tests need around the program under test: an Xvfb server
// of their own on a free display, a window manager on it when asked, and a
// few X11 requests (find the window, read its pixels, ask it to close).
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/child_process.h"

namespace vt::xtest {

enum class WindowManager { Absent, Openbox };

class XServer;
// Runs xdotool with `args` on `server`; "" when it did so, else what went wrong.
std::string xdotool(const XServer& server, std::vector<std::string> args);

// An Xvfb server on a display it picks itself (-displayfd), so that tests
// running side by side never share one; with a window manager when asked.
class XServer {
public:
    XServer(int width, int height, WindowManager wm = WindowManager::Absent);
    ~XServer();
    // The server, and the window manager when one was asked for, are running.
    bool ok() const { return display_ != nullptr; }
    // Why not, when not.
    const std::string& problem() const { return problem_; }
    // Ends the server at once, as a crash would: every client loses its
    // connection. This side's own connection is closed first.
    void kill();
    const std::string& name() const { return name_; }  // ":N"
    Display* display() const { return display_; }
    std::map<std::string, std::string> env() const;  // DISPLAY for the programs under test

    // The top-level window titled `title`, once it is mapped.
    std::optional<Window> waitForWindow(const std::string& title, Seconds timeout);
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // The window's inside, in root coordinates.
    Geometry geometry(Window w);
    // The window's frame around it: its inside when there is no window manager.
    Geometry frame(Window w);
    // The window's pixels as 0xRRGGBB, row by row.
    std::vector<std::uint32_t> grab(Window w, int width, int height);
    // Those of the rectangle at (x, y) in the window: as fast as the server
    // gives them, for tests that watch the pictures go by.
    std::vector<std::uint32_t> grab(Window w, int x, int y, int width, int height);
    void resize(Window w, int width, int height);
    void requestClose(Window w);  // WM_DELETE_WINDOW, as a window manager sends it
    // The window's close button: asks the window manager (_NET_CLOSE_WINDOW)
    // when there is one, else requestClose.
    void closeButton(Window w);
    bool exists(Window w);
    // The keyboard goes to `w` (or a window inside it).
    bool hasFocus(Window w);
    // There is no window manager: the tests read what a client asks of one.
    // _NET_WM_STATE requests for fullscreen sent to the root window from now on.
    void watchRootMessages();
    // Their actions (1 add, 0 remove) arriving within `timeout`.
    std::vector<long> fullscreenRequests(Seconds timeout);

private:
    bool startWindowManager();
    std::unique_ptr<Child> server_;
    std::unique_ptr<Child> windowManager_;
    std::string name_, problem_;
    Display* display_ = nullptr;
};

}  // namespace vt::xtest
