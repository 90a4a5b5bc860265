/*
 * Reaches the X connection beneath an SDL window and, from watch to close, installs an Xlib error
 * handler that records the window's loss instead of letting it end the process. open must succeed
 * before watch does anything. The watch lives in process-wide atomics, since the handler receives
 * no object of ours.
 */
#include "platform/sdl_x11.h"

#if VT_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#endif

namespace vt {

#if VT_HAVE_XLIB

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// The watch of the one window of the process; see the header for why it is
// process-wide.
std::atomic<XID> watchedWindow{0};
std::atomic<bool> watchedGone{false};
std::atomic<ErrorHandler> previousHandler{nullptr};

int onError(Display* display, XErrorEvent* e) {
    // Both errors are swallowed whatever resource they name, but only the watched window's id
    // marks it gone. Other errors go on to the previous handler.
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        if (e->resourceid == watchedWindow.load()) watchedGone.store(true);
        return 0;
    }
    const ErrorHandler next = previousHandler.load();
    return next != nullptr ? next(display, e) : 0;
}

Display* asDisplay(void* d) { return static_cast<Display*>(d); }

bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL reads this version first and fills info only for a layout it knows.
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool X11Connection::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) return false;
    display_ = info.info.x11.display;
    fd_ = XConnectionNumber(asDisplay(display_));
    return true;
}

bool X11Connection::eventsQueued() const {
    return display_ != nullptr && XEventsQueued(asDisplay(display_), QueuedAlready) > 0;
}

bool X11Connection::offersDirectRendering() const {
    int opcode = 0, event = 0, error = 0;
    return display_ != nullptr && XQueryExtension(asDisplay(display_), "DRI3", &opcode, &event, &error);
}

void X11Connection::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (display_ == nullptr || !x11Info(window, info)) return;
    watchedWindow.store(info.info.x11.window);
    watchedGone.store(false);
    const ErrorHandler old = XSetErrorHandler(onError);
    // On a second watch the old handler is onError itself; keeping it would make onError call
    // itself without end.
    if (old != onError) previousHandler.store(old);
    watching_ = true;
}

bool X11Connection::windowGone() { return watchedGone.load(); }

void X11Connection::close() {
    if (display_ != nullptr && watching_) {
        // Waits until the server has handled the requests sent so far, so that their errors arrive
        // while onError is still in place.
        XSync(asDisplay(display_), False);
        XSetErrorHandler(previousHandler.exchange(nullptr));
        watchedWindow.store(0);
        watching_ = false;
    }
    display_ = nullptr;
    fd_ = -1;
}

#else  // no Xlib: the window waits through SDL alone

bool X11Connection::open(SDL_Window*) { return false; }
bool X11Connection::eventsQueued() const { return false; }
bool X11Connection::offersDirectRendering() const { return false; }
void X11Connection::watch(SDL_Window*) {}
bool X11Connection::windowGone() { return false; }
void X11Connection::close() {}

#endif

}  // namespace vt
