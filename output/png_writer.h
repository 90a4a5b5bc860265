#pragma once
// PNG pictures of the screen and of image blocks.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/screen.h"

namespace vt {

// A text chunk (tEXt): a Latin-1 keyword of 1 to 79 characters and its text.
struct PngText {
    std::string keyword, text;
};

// Attributes (0..15, row-major) as an 8-bit indexed PNG whose 16 colours are
// `palette` with each channel v shown as round(v * 255 / 63), with the text
// chunks given.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> attributes,
                                    const Palette& palette, std::span<const PngText> texts = {});

// The whole screen in the given palette (its own palette unless told otherwise).
std::vector<std::uint8_t> encodeScreenPng(const Screen& screen);
std::vector<std::uint8_t> encodeScreenPng(const Screen& screen, const Palette& palette,
                                          std::span<const PngText> texts = {});

// A picture as the viewer saw it: the screen's pixels in `palette`, with the
// show time from which it stood as the text "Show-Time" (seconds, nine
// decimals), so that a replay can be asked for the same picture.
std::vector<std::uint8_t> encodeShownPicture(std::span<const std::uint8_t, kPixelCount> pixels, const Palette& palette,
                                             std::int64_t showNanos);
inline constexpr const char* kShowTimeKeyword = "Show-Time";

// An image block as stored (little-endian w, h, then four bit planes per row),
// unpacked to one attribute per pixel.
struct BlockPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> attributes;  // row-major
};
// The block's bytes: 4 + 4 * ceil(w / 8) * h of them. Throws std::invalid_argument
// when the store is shorter than its header says.
std::span<const std::uint8_t> blockBytesOf(std::span<const float> store);
BlockPicture unpackBlock(std::span<const float> store);

}  // namespace vt
