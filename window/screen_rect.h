#pragma once
// A rectangle in pixels: where the picture goes in the window, where the
// window goes on the desktop.
#include <ostream>

namespace vt {

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const PictureRect& r) {
    return out << r.w << " x " << r.h << " at (" << r.x << ", " << r.y << ")";
}

}  // namespace vt
