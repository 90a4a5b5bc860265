#include "window/wayland_window.h"

#include <SDL_vulkan.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/module_places.h"

namespace vt {

namespace {

// SDL has taken the module as its Vulkan loader.
bool loadModule() {
    std::string problem;
    std::error_code error;
    for (const auto& place : modulePlaces(VT_WAYLAND_MODULE_NAME, problem))
        if (std::filesystem::is_regular_file(place, error)) return SDL_Vulkan_LoadLibrary(place.c_str()) == 0;
    return false;
}

}  // namespace

SDL_Window* makeWindow(const char* title, int width, int height, Uint32 flags, bool withoutGl) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool onWayland = driver != nullptr && std::strcmp(driver, "wayland") == 0;
    if (onWayland && withoutGl && loadModule()) {
        SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                              flags | SDL_WINDOW_VULKAN);
        // The window holds the module from now on, as long as it lives.
        SDL_Vulkan_UnloadLibrary();
        if (window != nullptr) return window;
    }
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
}

}  // namespace vt
