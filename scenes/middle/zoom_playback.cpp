// The zoom playback: one image per tunnel frame, smallest first, growing out
// of the tunnel centre.
#include "scenes/middle/zoom_playback.h"

#include <span>

namespace vt {

void waitClockStep(Device& d) {
    const float start = d.clockSeconds();
    while (!(d.secondsSince(start) > 0.001f)) {
    }
}

void playZoomStep(Device& d, ShowState& s) {
    const float step = s.showIndex;
    // -1 shows zoomImage8, -8 shows zoomImage1; other values show nothing.
    for (int k = 1; k <= 8; ++k) {
        if (step == static_cast<float>(-k)) {
            const std::vector<float>& image = s.zoomImage[static_cast<std::size_t>(9 - k)];
            d.putBlock(250.0f, 200.0f, std::span<const float>(image), PutAction::Copy);
            waitClockStep(d);
            break;
        }
    }
    s.showIndex = s.showIndex - 1.0f;
}

}  // namespace vt
