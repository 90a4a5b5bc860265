#pragma once
// The known picture the window probe draws and the window tests expect.
#include <array>
#include <cstdint>

#include "device/device.h"

namespace vt::probe {

// Channel values where round(v * 255 / 63) differs from v * 4, from bit
// replication and from truncation (11..15), and some where only some of them
// differ; every attribute gets three different ones, so swapped channels show.
inline constexpr std::array<int, 16> kChannelValues = {11, 12, 13, 14, 15, 32, 47, 50, 63, 0, 1, 5, 21, 42, 28, 40};

inline Rgb6 probeColour(int attribute) {
    const auto at = [](int i) { return static_cast<std::uint8_t>(kChannelValues[static_cast<std::size_t>(i % 16)]); };
    return {at(attribute), at(attribute + 5), at(attribute + 11)};
}

// What the probe does on some keys, so that the tests can expect it:
// "p" recolours attribute 3 (the palette alone changes), "b" draws a small
// box (a few rows change).
inline void applyProbeKey(Device& d, const KeyText& key) {
    if (key == "p") d.setPaletteEntry(3, colourNumber(63, 11, 0));
    if (key == "b") d.fillBox(301.0f, 297.0f, 347.0f, 309.0f, 12);
}

// Every attribute in an irregular pattern (a picture off by one pixel or
// scaled wrongly cannot match), a line of text and a few boxes and lines.
inline void drawProbePicture(Device& d) {
    for (int a = 0; a < 16; ++a) {
        const Rgb6 c = probeColour(a);
        d.setPaletteEntry(a, colourNumber(c.r, c.g, c.b));
    }
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            d.setPixel(static_cast<float>(x), static_cast<float>(y), ((x * 7) / 13 + (y * 5) / 11 + ((x ^ y) & 3)) & 15);
    d.fillBox(0.0f, 0.0f, 639.0f, 0.0f, 15);
    d.fillBox(0.0f, 479.0f, 639.0f, 479.0f, 14);
    d.fillBox(100.0f, 100.0f, 160.0f, 140.0f, 3);
    d.drawLine(0.0f, 479.0f, 639.0f, 0.0f, 9);
    d.locate(2, 3);
    d.setTextColour(15);
    d.printText("Vantorelisas ? 0123456789", false);
}

}  // namespace vt::probe
