/*
 * Borrows the X display from SDL and gathers the signs that the window on it has ended. open() has
 * to succeed first; watch() then installs handlers that report errors through file-level atomics,
 * while a broken connection, where Xlib offers an exit handler, goes straight to the object's
 * lost_. noteEvent() adds what SDL has read, and windowGone() combines the three. Without Xlib the
 * same methods are stubs that report nothing.
 */
#include "window/x11.h"

#if VT_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace vt {

#if VT_HAVE_XLIB

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);

// The watch of the one window of the process; see the header for why it is
// process-wide.
std::atomic<XID> watchedWindow{0};
std::atomic<bool> watchedGone{false};
std::atomic<ErrorHandler> previousHandler{nullptr};
std::atomic<IOErrorHandler> previousIOHandler{nullptr};

int onError(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        // Such an error is swallowed for any window or drawable, but only the watched id sets the
        // flag; other error codes go on to the previous handler.
        if (e->resourceid == watchedWindow.load()) watchedGone.store(true);
        return 0;
    }
    const ErrorHandler next = previousHandler.load();
    return next != nullptr ? next(display, e) : 0;
}

#if VT_HAVE_XIO_EXIT_HANDLER
// Xlib's own handler prints its message; ours stays silent and lets the exit
// handler below mark the display lost, and the program end as it does on a close.
int onIOError(Display*) { return 0; }

// `lost` is the connection object's own lost_, handed over in watch(), so that object has to
// outlive the display's use.
void onIOErrorExit(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }
#else
// Without an exit handler Xlib ends the process when this returns: end it
// here, with one line of our own.
int onIOError(Display*) {
    static const char message[] = "the connection to the display was lost\n";
    const char* name = program_invocation_short_name;
    if (write(STDERR_FILENO, name, std::strlen(name)) > 0 && write(STDERR_FILENO, ": ", 2) > 0 &&
        write(STDERR_FILENO, message, sizeof message - 1) > 0) {
    }
    // _exit runs no exit handlers or static destructors, which might use the broken display again.
    _exit(1);
}
#endif

Display* asDisplay(void* d) { return static_cast<Display*>(d); }

bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL checks this version before it fills the struct, so it has to be set first.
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
    // QueuedAlready neither reads nor flushes: it counts events already in memory, for which
    // waiting on fd() would not wake.
    return display_ != nullptr && !lost_.load() && XEventsQueued(asDisplay(display_), QueuedAlready) > 0;
}

bool X11Connection::offersDirectRendering() const {
    int opcode = 0, event = 0, error = 0;
    return display_ != nullptr && XQueryExtension(asDisplay(display_), "DRI3", &opcode, &event, &error);
}

void X11Connection::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (display_ == nullptr || !x11Info(window, info)) return;
    window_ = info.info.x11.window;
    watchedWindow.store(window_);
    watchedGone.store(false);
    destroyed_.store(false);
    const ErrorHandler old = XSetErrorHandler(onError);
    // On a second watch() Xlib returns onError itself; storing that would make onError call itself
    // without end.
    if (old != onError) previousHandler.store(old);
    const IOErrorHandler oldIO = XSetIOErrorHandler(onIOError);
    if (oldIO != onIOError) previousIOHandler.store(oldIO);
#if VT_HAVE_XIO_EXIT_HANDLER
    XSetIOErrorExitHandler(asDisplay(display_), onIOErrorExit, &lost_);
#endif
    watching_ = true;
}

void X11Connection::noteEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11 || window_ == 0) return;
    const XEvent& e = message.msg.x11.event;
    if (e.type == DestroyNotify && e.xdestroywindow.window == window_) destroyed_.store(true);
}

bool X11Connection::windowGone() const {
    // watchedGone is shared by the process and close() leaves it set, so it counts only while this
    // object is watching.
    return destroyed_.load() || lost_.load() || (watching_ && watchedGone.load());
}

void X11Connection::sync() {
    if (display_ != nullptr && !lost_.load()) XSync(asDisplay(display_), False);
}

void X11Connection::close() {
    if (display_ != nullptr && watching_) {
        if (!lost_.load()) XSync(asDisplay(display_), False);
        // A null handler makes Xlib take back its default, so this also works when nothing was
        // stored.
        XSetErrorHandler(previousHandler.exchange(nullptr));
        XSetIOErrorHandler(previousIOHandler.exchange(nullptr));
        watchedWindow.store(0);
        watching_ = false;
    }
    // The display belongs to SDL: it is forgotten here, not closed.
    display_ = nullptr;
    window_ = 0;
    fd_ = -1;
}

#else  // no Xlib: the window waits through SDL alone

bool X11Connection::open(SDL_Window*) { return false; }
bool X11Connection::eventsQueued() const { return false; }
bool X11Connection::offersDirectRendering() const { return false; }
void X11Connection::watch(SDL_Window*) {}
void X11Connection::noteEvent(const SDL_SysWMmsg&) {}
bool X11Connection::windowGone() const { return false; }
void X11Connection::sync() {}
void X11Connection::close() {}

#endif

}  // namespace vt
