#pragma once
// PNG pictures of the screen and of image blocks, and the all-or-nothing file
// writing the tools use: every file is written to a temporary name in the same
// directory and renamed into place, so a failed write leaves nothing behind.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/screen.h"

namespace vt {

// A file could not be written; what() names the file and the reason.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string& message) : std::runtime_error(message) {}
};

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

// There is a file by that name already, and it was to be kept.
class FileExistsError : public OutputError {
public:
    using OutputError::OutputError;
};

// Writes `bytes` to `path` atomically. Throws OutputError. With `replace`
// false an existing file is never touched: FileExistsError instead.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         bool replace = true);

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
