#pragma once
// Which display the window opens on, and SDL's video started there.
//
// SDL_VIDEODRIVER, when set, is SDL's to follow. Otherwise the X server at
// DISPLAY comes first and then the Wayland compositor at WAYLAND_DISPLAY, so
// that a desktop offering both (XWayland) gets X11, and SDL never falls back
// to a driver that shows nothing. A compositor is looked at before SDL
// starts on it: SDL 2.26 dies on one without a seat.
#include <optional>
#include <string>

#include "window/wayland_compositor.h"

namespace vt {

struct VideoStart {
    std::optional<std::string> problem;  // why no display could be opened; SDL is not started then
    WaylandCompositor compositor;        // what the Wayland compositor offers, when one was looked at
};

// Main thread, before anything else of SDL's video.
VideoStart startVideo();

}  // namespace vt
