#pragma once
// The window's size, place and full screen (main thread): placed once before
// it is first shown (window/window_place.h), corrected once shown when its real
// frame differs from the one the window manager announced, and switched to
// and from the full screen by Alt+Enter.
//
// Full screen goes through the window manager where there is one. Without
// one nobody would carry the request out, and SDL would take the window for
// the size of the display while it stays as it was: then the window itself
// is moved over the whole display, and back.
#include <SDL.h>

#include <optional>

#include "window/window_place.h"
#include "window/x11.h"

namespace vt {

class WindowMode {
public:
    // Before the window is first shown. `size`: a size asked for (centred,
    // frame or not); else the placement's. `fullscreen`: start full screen.
    // `askFrame`: ask the window manager for the frame first; else (as with
    // one that does not answer) the frame is known only once shown.
    void place(SDL_Window* window, const X11Connection& x11, std::optional<DesktopRect> size, bool fullscreen,
               bool askFrame);
    // Right after the window is first shown, and at each window event after:
    // SDL learns of the frame some time after the window shows.
    void shown();
    void windowEvent();
    void toggleFullscreen();

private:
    void enterFullscreen();
    void leaveFullscreen();
    void moveInside(const WindowPlace& p, bool frameKnownToSdl);

    SDL_Window* window_ = nullptr;
    const X11Connection* x11_ = nullptr;
    bool managed_ = true;           // a window manager carries out full screen
    bool fullscreen_ = false;
    bool tooSmall_ = false;         // no window fits: full screen, or maximised
    bool placedByUs_ = false;       // the first size and place were ours
    Uint64 frameCheckEnd_ = 0;      // SDL_GetTicks64 until which the frame is checked
    FrameBorders announced_;        // the frame assumed before showing
    DesktopRect windowed_;          // the window's inside before our own full screen
};

}  // namespace vt
