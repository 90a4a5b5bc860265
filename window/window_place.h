#pragma once
// Where the window opens on the desktop: the largest whole multiple of the
// picture whose window, frame included, fits the space windows may use,
// centred in it; full screen where not even one picture with its frame fits.
#include <ostream>

#include "window/screen_rect.h"

namespace vt {

using DesktopRect = PictureRect;

// What a window manager puts around a window's inside.
struct FrameBorders {
    int left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const FrameBorders&, const FrameBorders&) = default;
};

// Full screen: the window covers its display; scale, inside and frame are 0.
struct WindowPlace {
    bool fullscreen = false;
    int scale = 0;
    DesktopRect inside;  // the window without its frame, in desktop coordinates
    DesktopRect frame;   // the same with its frame
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const WindowPlace& p) {
    if (p.fullscreen) return out << "full screen";
    return out << "scale " << p.scale << ", inside " << p.inside << ", frame " << p.frame;
}

// `usable`: the desktop without panels and docks.
WindowPlace placeWindow(const DesktopRect& usable, const FrameBorders& borders);

}  // namespace vt
