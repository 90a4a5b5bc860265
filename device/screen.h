#pragma once
// The one display surface: 640 x 480 attributes, a 16-entry 6-bit palette,
// an 80 x 30 text grid with its cursor, the text colour and the graphics
// position. Plain data; the operations live in Device.
#include <array>
#include <cstdint>

namespace vt {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kPixelCount = kScreenWidth * kScreenHeight;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
inline constexpr int kTextWindowRows = 29;  // row 30 never scrolls
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
    friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Palette = std::array<Rgb6, 16>;

// Colour number 0x00BBGGRR, each channel 0..63.
constexpr std::uint32_t colourNumber(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

Palette defaultPalette();

// 8-bit channel as shown on screens and in PNGs: round(v * 255 / 63).
constexpr std::uint8_t to8Bit(std::uint8_t v6) {
    return static_cast<std::uint8_t>((v6 * 255 * 2 + 63) / (63 * 2));
}

struct Screen {
    std::array<std::uint8_t, kPixelCount> pixels{};  // attribute 0..15, row-major
    Palette palette = defaultPalette();
    int cursorRow = 1;
    int cursorColumn = 1;  // 81: pending wrap
    int textColour = 15;
    int graphicsX = 320;
    int graphicsY = 240;
    bool open = false;
    // Bumped by every operation that changes pixels or palette; lets the
    // show clock hand over only pictures that changed.
    std::uint64_t changes = 0;

    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
};

}  // namespace vt
