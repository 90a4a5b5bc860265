#pragma once
// Our own hold on the X connection SDL opened for the window: its file
// descriptor, so that the main thread can wait on it, and a watch for X
// errors about our window.
//
// Xlib's default error handler ends the process with status 1. Two errors are
// normal for us and must not: a request on our window after another client
// destroyed it (xdotool windowclose), and a message to the window while it is
// being destroyed at the end. Xlib's error callback is process-wide and has no
// user pointer, so the watch is too: one window per process, from watch() to
// close(), which puts the previous handler back.
//
// Built without Xlib's headers, or when the window is not on X11, open()
// finds nothing and every call is harmless.
#include <SDL.h>

namespace vt {

class X11Connection {
public:
    X11Connection() = default;
    ~X11Connection() { close(); }
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Main thread, once the window is made. Whether it is on X11.
    bool open(SDL_Window* window);
    bool isOpen() const { return display_ != nullptr; }
    int fd() const { return fd_; }
    // Events already read from the connection that SDL has not taken yet.
    bool eventsQueued() const;
    // The server has direct rendering (DRI3): a GPU is behind it.
    bool offersDirectRendering() const;

    // From now on errors about `window` (the final one: a GL renderer may
    // have made the window anew) are ours and only mark it gone.
    void watch(SDL_Window* window);
    // Another client destroyed our window. Any thread.
    static bool windowGone();
    // Before SDL closes the display, after the window is destroyed: takes the
    // errors still on their way, then puts the previous handler back.
    void close();

private:
    void* display_ = nullptr;  // Xlib's Display, opaque here so this header needs no Xlib
    int fd_ = -1;
    bool watching_ = false;
};

}  // namespace vt
