/*
 * Starts a private Xvfb, with openbox on it if asked, then finds, measures, reads and steers
 * windows there over one Xlib connection. The constructor reports a failure only by a text in
 * problem_, and the later methods use display_ without checking it, so a caller has to look for a
 * problem first. Programs under test and xdotool are separate clients that reach the same server
 * through env(). Requests therefore end in XSync where another client must see their effect, and
 * waiting is done by polling.
 */
#include "tests/window/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <thread>

namespace vt::xtest {

namespace {

using Clock = std::chrono::steady_clock;

// Requests on a window that has just gone are expected in these tests.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Returns an empty text on success and the reason otherwise. A wait that ran out yields an empty
// optional, which compares unequal to 0, so it counts as a failure too.
std::string xdotool(const XServer& server, std::vector<std::string> args) {
    const auto tool = findProgram("xdotool");
    if (!tool) return "xdotool is not installed";
    args.insert(args.begin(), *tool);
    Child x(args, server.env());
    const auto status = x.wait(Seconds(10));
    if (status != 0) return "xdotool failed: " + x.errors();
    return "";
}

XServer::XServer(int width, int height, WindowManager wm) {
    const auto xvfb = findProgram("Xvfb");
    if (!xvfb) {
        problem_ = "Xvfb is not installed";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd 1: Xvfb picks a free display and prints its number when ready.
    server_ = std::make_unique<Child>(
        std::vector<std::string>{*xvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        std::map<std::string, std::string>{});
    // Blocks until the server can take connections, as the number is printed only then. A line of
    // "99" becomes the display name ":99".
    const auto line = server_->readLine(Seconds(20));
    if (!line || line->empty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    name_ = ":" + *line;
    // Holds for the whole process. Xlib's default handler would end the test program on the first
    // request to a vanished window; with this one the call just returns its failure status.
    XSetErrorHandler(ignoreXErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) problem_ = "no connection to Xvfb";
    if (display_ != nullptr && wm == WindowManager::Openbox && !startWindowManager()) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

// Returns true once openbox has put a small window of ours into a frame. On failure it sets
// problem_ and leaves closing the connection to the constructor.
bool XServer::startWindowManager() {
    const auto openbox = findProgram("openbox");
    if (!openbox) {
        problem_ = "openbox is not installed";
        return false;
    }
    // Its own configuration only: nothing of the user's, no session programs.
    windowManager_ = std::make_unique<Child>(
        std::vector<std::string>{*openbox, "--config-file", "/etc/xdg/openbox/rc.xml"},
        std::map<std::string, std::string>{{"DISPLAY", name_}, {"XDG_CONFIG_HOME", "/nonexistent"}});
    // Ready once it has framed a window of ours: it names itself on the root
    // (as EWMH asks) before it starts to handle requests.
    const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(display_, probe);
    const auto until = Clock::now() + std::chrono::seconds(20);
    bool framed = false;
    do {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        // A new top-level window is a direct child of the root. Another parent means that the
        // window manager has reparented it into a frame.
        if (XQueryTree(display_, probe, &root, &parent, &children, &n)) framed = parent != root;
        if (children != nullptr) XFree(children);
        // The wait of zero seconds only polls, so an openbox that has already exited ends the loop
        // without using up the 20 seconds.
        if (framed || windowManager_->wait(Seconds(0))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    if (framed) return true;
    windowManager_->signal(SIGTERM);
    windowManager_->wait(Seconds(1));
    problem_ = "openbox did not start: " + windowManager_->errors();
    return false;
}

void XServer::kill() {
    // Close before the server dies: Xlib ends the whole process when it finds its connection
    // broken. The window manager gets no signal below, since losing its display ends it.
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    if (server_) server_->signal(SIGKILL);
    if (server_) server_->wait(Seconds(10));
    if (windowManager_) windowManager_->wait(Seconds(10));
}

// The server goes last, so that the window manager can still shut down on a living display.
XServer::~XServer() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (windowManager_) {
        windowManager_->signal(SIGTERM);
        windowManager_->wait(Seconds(10));
    }
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait(Seconds(10));
    }
}

std::map<std::string, std::string> XServer::env() const {
    // Only this server: no Wayland, no forced SDL drivers from outside.
    auto env = programEnv();
    // insert() keeps a key that is already there, so a value set by programEnv() wins over the one
    // given here.
    env.insert({{"DISPLAY", name_}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"XAUTHORITY", ""}});
    return env;
}

namespace {

// The viewable window titled `title` among `parent`'s children, or inside
// them down to `depth` levels: a window manager puts each one in a frame.
std::optional<Window> findViewable(Display* d, Window parent, const std::string& title, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    std::optional<Window> found;
    // A window can vanish between being listed and being queried; it then counts as having no
    // match inside.
    if (!XQueryTree(d, parent, &root, &up, &children, &n)) return found;
    for (unsigned int i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(d, children[i], &name) && name != nullptr) {
            if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        // Depth counts the levels below the children: the 2 passed by waitForWindow searches the
        // root's children, their children and one level more.
        if (!found && depth > 0) found = findViewable(d, children[i], title, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

// Looks at least once, even with a timeout of zero.
std::optional<Window> XServer::waitForWindow(const std::string& title, Seconds timeout) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    do {
        if (auto found = findViewable(display_, DefaultRootWindow(display_), title, 2)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return std::nullopt;
}

XServer::Geometry XServer::geometry(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a)) return {};
    Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which is the frame under a window
    // manager, so the origin is translated to root coordinates.
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// The window with its decorations. A 640x480 window at 100,120 with extents 1, 1, 20, 5 gives
// 99,100 and 642x505. Without the property it equals geometry().
XServer::Geometry XServer::frame(Window w) {
    Geometry g = geometry(w);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display_, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
            Success &&
        n == 4 && format == 32) {
        // Xlib hands over format 32 data as an array of long, even where long has 64 bits.
        const long* e = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        g = {g.x - static_cast<int>(e[0]), g.y - static_cast<int>(e[2]), g.w + static_cast<int>(e[0] + e[1]),
             g.h + static_cast<int>(e[2] + e[3])};
    }
    if (data != nullptr) XFree(data);
    return g;
}

std::vector<std::uint32_t> XServer::grab(Window w, int width, int height) { return grab(w, 0, 0, width, height); }

// Pixel x,y of the area lands at y * width + x as 0xRRGGBB. The result is empty if the server
// refuses, as it does for an area reaching off the screen.
std::vector<std::uint32_t> XServer::grab(Window w, int x0, int y0, int width, int height) {
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(display_, w, x0, y0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                       image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < height; ++y) {
        if (plain) {  // rows of 0x??RRGGBB as they are
            // Rows are bytes_per_line apart, which may be more than width * 4.
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
            for (int x = 0; x < width; ++x) out[static_cast<std::size_t>(y * width + x)] = row[x] & 0xFFFFFF;
            continue;
        }
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return out;
}

void XServer::resize(Window w, int width, int height) {
    // At the top left, so that all of it stays on the screen and can be read.
    XMoveResizeWindow(display_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has taken the request, not until the program has redrawn, so pixels
    // still have to be polled for.
    XSync(display_, False);
}

void XServer::requestClose(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, which is
    // how a window manager asks it to close.
    XSendEvent(display_, w, False, NoEventMask, &e);
    XSync(display_, False);
}

// Takes the way of a click on the close button: the window manager is asked through the root and
// passes the request on. Without one, the window is asked directly.
void XServer::closeButton(Window w) {
    if (!windowManager_) {
        requestClose(w);
        return;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // from a pager or taskbar: no timestamp rules
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(display_, False);
}

// Call this before the action to be observed. The sync makes the selection take effect before
// another client, such as xdotool, sends anything.
void XServer::watchRootMessages() {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

// Returns the action of each fullscreen request in order: 1 adds the state, 0 removes it, 2
// toggles it. It listens for the whole timeout rather than stopping at the first, so a surplus
// request shows up. Events read here are consumed, and the next call reports only newer ones.
std::vector<long> XServer::fullscreenRequests(Seconds timeout) {
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    std::vector<long> actions;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    do {
        // XNextEvent would block on an empty queue, so it is called only while something is
        // pending.
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == state &&
                (static_cast<Atom>(e.xclient.data.l[1]) == fullscreen ||
                 static_cast<Atom>(e.xclient.data.l[2]) == fullscreen))
                actions.push_back(e.xclient.data.l[0]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return actions;
}

// A window that is there but unmapped, or inside an unmapped parent, counts as not existing.
bool XServer::exists(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
}

bool XServer::hasFocus(Window w) {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    // Up from the focused window: it may be one of ours inside `w`.
    while (focused != 0 && focused != PointerRoot && focused != w) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display_, focused, &root, &parent, &children, &n)) return false;
        if (children != nullptr) XFree(children);
        // The climb has reached a top-level window without meeting `w`, so the focus is elsewhere.
        if (parent == root) return false;
        focused = parent;
    }
    return focused == w;
}

}  // namespace vt::xtest
