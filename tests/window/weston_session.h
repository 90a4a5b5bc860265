#pragma once
// A Wayland compositor for the window tests: Debian's weston, nested in an
// Xvfb server of its own through its X11 backend (which gives it a seat: the
// X server's keyboard and pointer) and drawing on the CPU, as a desktop
// without a GPU does. Its output fills the X screen, so the X server's
// pixels are the compositor's, and xdotool's keys and clicks reach the
// window through it; the X screen is a little larger than the output, so that
// the pointer can come in from outside. Or, for the one test that needs it, weston's headless
// backend: a compositor without a seat.
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/window/child_process.h"
#include "tests/window/x_session.h"

namespace vt::xtest {

class Weston {
public:
    enum class Kind { NestedInX, WithoutSeat };
    // An output of width x height; nested, on an X server with keyboard
    // layout `layout` (as setxkbmap takes it; none: the server's own), which
    // weston takes over as it starts.
    Weston(int width, int height, Kind kind = Kind::NestedInX, const char* layout = nullptr);
    ~Weston();
    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    // The programs under test reach this compositor only: no X server.
    std::map<std::string, std::string> env() const;
    // The X server weston runs in (NestedInX only).
    XServer& x() { return *x_; }
    // The compositor's output as 0xRRGGBB, row by row (at the X screen's top left).
    std::vector<std::uint32_t> grabOutput();
    // A click of the first button at (x, y) on the output; "" when made.
    // Weston's window takes pointer events only once the pointer has come
    // in (the X screen is larger than the output, so that it can), and
    // weston draws the pointer where it last was over the output: between
    // clicks it waits on the output's last pixel.
    std::string click(int x, int y);
    int width() const { return width_; }
    int height() const { return height_; }
    // Ends the compositor at once, as a crash would.
    void kill();

private:
    // The pointer from beside the output to (x, y) on it, and on the last pixel.
    std::string moveIn(int x, int y);
    std::string park();
    int width_, height_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Child> weston_;
    std::string runtimeDir_, socket_, problem_;
};

}  // namespace vt::xtest
