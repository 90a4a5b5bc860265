/*
 * Talks to the window manager through window properties, before SDL knows anything of the frame.
 * longProperty() does the reading for both queries, and an empty list stands for every kind of
 * failure. requestFrameBorders() first makes sure that a window manager runs and supports the
 * request, then sends it and polls for the answer, blocking the caller for about the timeout at
 * worst. mapFullscreen() only leaves a property on the window for the window manager to find.
 */
#include "window/x11_frame.h"

#if VT_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <thread>
#include <vector>
#endif

namespace vt {

#if VT_HAVE_XLIB

namespace {

// A property of 32-bit items (longs in Xlib's hands), up to `most` of them.
std::vector<long> longProperty(Display* d, Window w, const char* name, Atom type, long most) {
    Atom got = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    // A missing property also returns Success, with type None, so the type and format checks are
    // what turn it away.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, most, False, type, &got, &format, &n, &after, &data) ==
            Success &&
        got == type && format == 32 && data != nullptr) {
        // Xlib hands 32-bit items over as longs, 8 bytes each on 64-bit Linux; reading them as
        // 32-bit integers would give wrong values.
        const long* items = reinterpret_cast<const long*>(data);
        out.assign(items, items + n);
    }
    // With a type mismatch there can still be a buffer to free, so this stands outside the check.
    if (data != nullptr) XFree(data);
    return out;
}

Display* displayOf(const X11Connection& x11) { return static_cast<Display*>(x11.display()); }

}  // namespace

bool windowManagerRuns(const X11Connection& x11) {
    Display* d = displayOf(x11);
    if (d == nullptr || x11.displayLost()) return false;
    // The root names a window, and that window names itself: a stale name
    // left by a window manager that has gone does not count.
    const auto named = longProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    if (named.size() != 1) return false;
    const auto self = longProperty(d, static_cast<Window>(named[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return self.size() == 1 && self[0] == named[0];
}

std::optional<FrameBorders> requestFrameBorders(const X11Connection& x11, SDL_Window* window,
                                                std::chrono::milliseconds timeout) {
    Display* d = displayOf(x11);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (d == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !windowManagerRuns(x11))
        return std::nullopt;
    const Window w = info.info.x11.window;
    const Window root = DefaultRootWindow(d);
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    const auto supported = longProperty(d, root, "_NET_SUPPORTED", XA_ATOM, 4096);
    // Without announced support no answer can be expected, so the caller is spared the whole
    // timeout.
    if (std::find(supported.begin(), supported.end(), static_cast<long>(request)) == supported.end())
        return std::nullopt;

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    // The request goes to the root with the substructure masks because a window manager listens
    // there, not on the window itself.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    // Read the property rather than wait for its PropertyNotify: the events
    // on the connection are SDL's to take.
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The property is read at least once, even with a timeout of zero; at 300 ms the 2 ms sleeps
    // allow at most about 150 reads.
    do {
        const auto extents = longProperty(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
        // The property's order, left, right, top, bottom, is also that of FrameBorders: 4, 4, 24,
        // 4 means a top of 24.
        if (extents.size() == 4)
            return FrameBorders{static_cast<int>(extents[0]), static_cast<int>(extents[1]),
                                static_cast<int>(extents[2]), static_cast<int>(extents[3])};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

void mapFullscreen(const X11Connection& x11, SDL_Window* window) {
    Display* d = displayOf(x11);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (d == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    // Appending keeps the states already set. A window manager reads this list when the window is
    // mapped, so it has to be there before the window is shown.
    XChangeProperty(d, info.info.x11.window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&full), 1);
    XFlush(d);
}

#else  // no Xlib: nothing is known before the window is shown

// WindowMode asks this only of an open connection, so the false here does not make it treat the
// window as unmanaged.
bool windowManagerRuns(const X11Connection&) { return false; }

std::optional<FrameBorders> requestFrameBorders(const X11Connection&, SDL_Window*, std::chrono::milliseconds) {
    return std::nullopt;
}

void mapFullscreen(const X11Connection&, SDL_Window*) {}

#endif

}  // namespace vt
