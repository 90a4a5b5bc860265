#pragma once
#include <vector>

#include "device/device.h"
#include "show/show_state.h"

namespace vt {

// The two figures' state, in elements 1 and 2 of the first four zoom stores:
// x and y of the head centre, arm pose, clock reading of the last change.
struct StickFigureStores {
    std::vector<float>& x;
    std::vector<float>& y;
    std::vector<float>& pose;
    std::vector<float>& changedAt;
};
inline StickFigureStores stickFigureStores(ShowState& s) {
    return {s.zoomImage[1], s.zoomImage[2], s.zoomImage[3], s.zoomImage[4]};
}

void drawStickFigure(Device& d, float x, float y, float colour);
void drawStickFigureArms(Device& d, float x, float y, float pose, float colour);
void animateStickFigures(Device& d, ShowState& s, float toadstoolsDone);

}  // namespace vt
