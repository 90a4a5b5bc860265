#pragma once
// Title scene: 45 rocking figures among stars and the swinging banner.
#include <cstdint>
#include <string>

#include "device/device.h"
#include "show/show_state.h"

namespace vt {

inline constexpr const char* kBannerText = "       Uuuuuuch....Neuzstokite ekrano savo galva. Mes nematome...";

void blackOutPalette(Device& d);
void runTitleScene(Device& d, ShowState& s);
void putFigureFrame(Device& d, ShowState& s, float x, float y, float frame);
// dir 1 rotates left by one character, anything else right.
void rotateBanner(std::string& text, std::int16_t dir);

}  // namespace vt
