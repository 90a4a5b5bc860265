#pragma once
// Rules every drawing operation shares: how a colour argument becomes an
// attribute, and what lies on the screen.
#include <cstdint>

#include "device/screen.h"

namespace vt::raster {

// Only the low 8 bits of a colour count; 16..255 draw as 15.
inline std::uint8_t attributeOf(int colour) {
    const int low = colour & 0xFF;
    return static_cast<std::uint8_t>(low > 15 ? 15 : low);
}

// The same, with -1 meaning the text colour (where an operation allows it).
inline std::uint8_t attributeOrText(int colour, int textColour) {
    return colour == -1 ? static_cast<std::uint8_t>(textColour) : attributeOf(colour);
}

inline bool onScreen(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }

}  // namespace vt::raster
