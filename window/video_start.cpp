/*
 * Tries displays in order and stops at the first on which SDL's video starts, or at a compositor
 * without a seat. The result carries either no problem, meaning video is running, or the text to
 * show the user, put together from each attempt that failed.
 */
#include "window/video_start.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace vt {

namespace {

// A variable set to nothing counts as unset.
const char* setting(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

bool startOn(const char* driver) {
    // Names a single driver when called with "x11" or "wayland", so SDL tries no other by itself.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// " (DISPLAY=:1, WAYLAND_DISPLAY=wayland-0)": the displays the environment names.
std::string displaysNamed() {
    std::string named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = setting(name)) named += std::string(named.empty() ? "" : ", ") + name + "=" + v;
    return named.empty() ? "" : " (" + named + ")";
}

std::string noSeat() {
    return "the Wayland compositor at " + waylandDisplayName() +
           " offers no seat (no keyboard), and SDL cannot start on such a compositor";
}

}  // namespace

VideoStart startVideo() {
    VideoStart v;
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen != nullptr && *chosen != '\0') {
        // Copied because startOn() sets this same hint, which can free the string that chosen
        // points to.
        const std::string drivers = chosen;
        // A prefix test, so that a list such as "wayland,x11" is looked at too.
        if (std::string_view(drivers).starts_with("wayland")) {
            v.compositor = lookAtWaylandCompositor();
            if (v.compositor.reached && !v.compositor.seat) {
                v.problem = noSeat();
                return v;
            }
        }
        if (!startOn(drivers.c_str())) v.problem = "SDL_VIDEODRIVER=" + drivers + ": " + SDL_GetError() + displaysNamed();
        return v;
    }
    std::string unreached;
    if (const char* x = setting("DISPLAY")) {
        if (startOn("x11")) return v;
        unreached = std::string("no X server answers at DISPLAY=") + x;
    }
    if (setting("WAYLAND_DISPLAY") != nullptr) {
        v.compositor = lookAtWaylandCompositor();
        if (v.compositor.reached && !v.compositor.seat) {
            v.problem = noSeat();
            return v;
        }
        // When no look was possible SDL is simply tried; when one was made and nothing answered,
        // starting is skipped.
        if ((v.compositor.reached || !v.compositor.looked) && startOn("wayland")) return v;
        // With both failing this reads "no X server answers at DISPLAY=:1, nor a Wayland
        // compositor at WAYLAND_DISPLAY=wayland-0".
        unreached += std::string(unreached.empty() ? "no" : ", nor a") + " Wayland compositor at " + waylandDisplayName();
    }
    if (unreached.empty()) unreached = "neither DISPLAY nor WAYLAND_DISPLAY names a display";
    v.problem = unreached;
    return v;
}

}  // namespace vt
