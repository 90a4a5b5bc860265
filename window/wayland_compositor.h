#pragma once
// A look at the Wayland compositor before SDL is asked to start on it: SDL
// 2.26 dies inside SDL_Init (a null seat) on a compositor that offers no
// seat, so that is found out here first, with a connection of our own that
// is closed again at once.
#include <string>

namespace vt {

struct WaylandCompositor {
    bool looked = false;   // false when built without libwayland-client
    bool reached = false;  // a compositor answered at WAYLAND_DISPLAY
    bool seat = false;     // it offers a seat: a keyboard can reach the window
    bool dmabuf = false;   // it takes GPU buffers (linux-dmabuf)
};

// WAYLAND_DISPLAY=NAME as messages name the compositor.
std::string waylandDisplayName();
// Connects to the compositor at WAYLAND_DISPLAY, as SDL would, and lists what
// it offers. Nothing is reached without WAYLAND_DISPLAY, or when the name
// needs XDG_RUNTIME_DIR and that is unset.
WaylandCompositor lookAtWaylandCompositor();

}  // namespace vt
