#pragma once
// What the window manager does with our window, asked of it through the X
// connection (EWMH): whether there is one, the frame it will put around the
// window before the window is shown, so that the window can be sized and
// placed once, frame included, and full screen from the start.
#include <SDL.h>

#include <chrono>
#include <optional>

#include "window/window_place.h"
#include "window/x11.h"

namespace vt {

// Main thread. A window manager that names itself on the root window runs.
bool windowManagerRuns(const X11Connection& x11);

// Main thread, before the window is first shown: the frame the window
// manager will give it (_NET_REQUEST_FRAME_EXTENTS), or nothing when it does
// not answer within `timeout` (or there is none, or no X11).
std::optional<FrameBorders> requestFrameBorders(const X11Connection& x11, SDL_Window* window,
                                                std::chrono::milliseconds timeout);

// Main thread, before the window is first shown: it is to be mapped full
// screen at once. SDL asks for that only once the window shows, so that it
// would first show framed, for a moment, where it may not fit.
void mapFullscreen(const X11Connection& x11, SDL_Window* window);

}  // namespace vt
