#pragma once
// The window SDL makes on Wayland, without OpenGL where the picture goes
// into shared memory (window/wayland_window_module.cpp says how).
#include <SDL.h>

namespace vt {

// Main thread, after SDL's video has started: SDL's window with `flags`. On
// Wayland with `withoutGl`, made as a Vulkan window when the program's module
// for it is found, so that SDL loads no OpenGL; otherwise as SDL makes it.
SDL_Window* makeWindow(const char* title, int width, int height, Uint32 flags, bool withoutGl);

}  // namespace vt
