#pragma once
// A PNG read back as 8-bit RGB (or another layout) through libpng.
#include <png.h>

#include <string>
#include <vector>

namespace vt::testing {

// Row-major in libpng's `format` (PNG_FORMAT_RGB, PNG_FORMAT_RGBA...); empty
// when the bytes are no PNG.
inline std::vector<unsigned char> decodePng(const std::string& bytes, png_uint_32 format, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = format;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return pixels;
}

// Row-major, 3 bytes a pixel; empty when the bytes are no PNG.
inline std::vector<unsigned char> decodeRgb(const std::string& bytes, int& w, int& h) {
    return decodePng(bytes, PNG_FORMAT_RGB, w, h);
}

inline std::vector<unsigned char> decodeRgb(const std::string& bytes) {
    int w = 0, h = 0;
    return decodeRgb(bytes, w, h);
}

}  // namespace vt::testing
