#pragma once
// A picture as a display shows it: a snapshot of the screen's raster and
// palette, and the show time from which it stands. The window presents it,
// Print Screen saves it, and nothing of SDL is in it.
#include <array>
#include <cstdint>

#include "device/screen.h"

namespace vt {

// Raster and palette at one moment; the palette is applied when converted.
struct FrameSnapshot {
    std::array<std::uint8_t, kPixelCount> pixels{};
    Palette palette{};
    std::int64_t showNanos = 0;  // the show time from which the picture stands
};

}  // namespace vt
