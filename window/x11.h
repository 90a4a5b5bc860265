#pragma once
// Our own hold on the X connection SDL opened for the window: its file
// descriptor, so that the main thread can wait on it, and a watch on whether
// the window still exists on the X side.
//
// SDL cannot be told that its window is gone. After another client destroyed
// it (xdotool windowclose), SDL reads the window's deleted _NET_WM_STATE as
// "shown" again, and its hide (also inside SDL_DestroyWindow and SDL_Quit)
// takes the failed attribute request for "mapped" and then waits for an
// UnmapNotify that no window will ever send. So the window's end is ours to
// see: a DestroyNotify among the events SDL read, a BadWindow or
// BadDrawable error about it, or the connection itself lost; once gone, the
// window is never handed to SDL again.
//
// Xlib's default handlers end the process (status 1) on any error and when
// the connection breaks. Its error callback is process-wide and has no user
// pointer, so the watch is too: one window per process, from watch() to
// close(), which puts the previous handlers back.
//
// Built without Xlib's headers, or when the window is not on X11, open()
// finds nothing and every call is harmless.
#include <SDL.h>

#include <atomic>

struct SDL_SysWMmsg;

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
    // The X display (Xlib's Display*), for the placement's own requests.
    void* display() const { return display_; }

    // From now on errors about `window` (the final one: a GL renderer may
    // have made the window anew) are ours and only mark it gone, and a
    // broken connection marks the display lost instead of ending the process.
    void watch(SDL_Window* window);
    // Main thread: an X event SDL has read (an SDL_SYSWMEVENT's message).
    void noteEvent(const SDL_SysWMmsg& message);
    // The window no longer exists on the X side, or the connection is lost:
    // SDL must not be asked to do anything with it. Any thread.
    bool windowGone() const;
    // The connection to the X server broke. Any thread.
    bool displayLost() const { return lost_.load(); }
    // Main thread: a round trip, after which every event and error caused
    // before it has arrived (the events still wait to be read by SDL).
    void sync();
    // Before SDL closes the display, after the window is destroyed: takes the
    // errors still on their way, then puts the previous handlers back.
    void close();

private:
    void* display_ = nullptr;  // Xlib's Display, opaque here so this header needs no Xlib
    unsigned long window_ = 0;
    int fd_ = -1;
    bool watching_ = false;
    std::atomic<bool> destroyed_{false};
    std::atomic<bool> lost_{false};
};

}  // namespace vt
