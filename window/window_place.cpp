/*
 * Turns the usable desktop area and the frame's widths into a whole scale and two rectangles, by
 * integer arithmetic alone.
 */
#include "window/window_place.h"

#include <algorithm>

#include "device/screen.h"

namespace vt {

WindowPlace placeWindow(const DesktopRect& usable, const FrameBorders& b) {
    const int roomW = usable.w - b.left - b.right;
    const int roomH = usable.h - b.top - b.bottom;
    // Room for 3.7 pictures across and 2.9 down gives 2; the max turns a negative quotient into 0.
    const int scale = std::max(0, std::min(roomW / kScreenWidth, roomH / kScreenHeight));
    WindowPlace p;
    if (scale == 0) {
        p.fullscreen = true;
        return p;
    }
    p.scale = scale;
    const int w = scale * kScreenWidth, h = scale * kScreenHeight;
    const int frameW = w + b.left + b.right, frameH = h + b.top + b.bottom;
    p.frame = {usable.x + (usable.w - frameW) / 2, usable.y + (usable.h - frameH) / 2, frameW, frameH};
    p.inside = {p.frame.x + b.left, p.frame.y + b.top, w, h};
    return p;
}

}  // namespace vt
