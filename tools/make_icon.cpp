// Build-time tool: the desktop icon, made from the show's own saucer as the
// star tunnel shows it, on a transparent ground: scaled up by whole pixels
// where it fits, averaged down where it does not (16 and 24 pixels). Writes
// the icon theme's sizes as PNG files, and the window's own icon as C++
// (window/window_icon.h), which the window sets on itself.
// Usage: make_icon OUTPUT.png SIZE                 one icon, 16 to 1024 pixels
//        make_icon --theme ICON_DIR WINDOW_ICON.cpp
//          ICON_DIR/NxN/apps/vantorelisas.png for N = 16 24 32 48 64 128 256,
//          and the window's icon
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/saucer.h"
#include "window/window_icon.h"

namespace {

constexpr std::array<int, 7> kSizes = {16, 24, 32, 48, 64, 128, 256};

// The saucer spans (188, 188)..(212, 207): 25 x 20 pixels.
constexpr int kLeft = 188, kTop = 188, kW = 25, kH = 20;

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..255
};

// The saucer's pixels, the black around it transparent (its black band stays).
std::vector<Rgba> saucer() {
    vt::HeadlessPlatform platform;
    vt::Device d(platform);
    d.setMode();
    d.seedRandom(4.0);  // a fixed row of lights
    vt::drawSaucer(d, 200, 200, 5);
    std::vector<int> attr(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            attr[static_cast<std::size_t>(y * kW + x)] =
                d.readPixel(static_cast<float>(kLeft + x), static_cast<float>(kTop + y));
    // The ground: black reached from the edge.
    std::vector<bool> outside(kW * kH, false);
    std::vector<int> todo;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((x == 0 || y == 0 || x == kW - 1 || y == kH - 1) && attr[static_cast<std::size_t>(y * kW + x)] == 0)
                todo.push_back(y * kW + x);
    while (!todo.empty()) {
        const int at = todo.back();
        todo.pop_back();
        if (outside[static_cast<std::size_t>(at)] || attr[static_cast<std::size_t>(at)] != 0) continue;
        outside[static_cast<std::size_t>(at)] = true;
        const int x = at % kW, y = at / kW;
        if (x > 0) todo.push_back(at - 1);
        if (x < kW - 1) todo.push_back(at + 1);
        if (y > 0) todo.push_back(at - kW);
        if (y < kH - 1) todo.push_back(at + kW);
    }
    const vt::Palette palette = vt::defaultPalette();
    std::vector<Rgba> out(kW * kH);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (outside[i]) continue;
        const vt::Rgb6 c = palette[static_cast<std::size_t>(attr[i])];
        out[i] = {double(vt::to8Bit(c.r)), double(vt::to8Bit(c.g)), double(vt::to8Bit(c.b)), 255.0};
    }
    return out;
}

// The icon at size x size, 8-bit RGBA (not premultiplied), row by row.
std::vector<std::uint8_t> icon(const std::vector<Rgba>& source, int size) {
    // Whole pixels where the saucer fits; else it spans the width, each icon
    // pixel the average of the saucer's part it covers.
    const double scale = size >= kW ? double(size / kW) : double(size) / kW;
    const double w = kW * scale, h = kH * scale;
    const double offX = std::floor((size - w) / 2), offY = std::floor((size - h) / 2);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The icon pixel in saucer pixels: [sx0, sx1) x [sy0, sy1).
            const double sx0 = (x - offX) / scale, sx1 = (x + 1 - offX) / scale;
            const double sy0 = (y - offY) / scale, sy1 = (y + 1 - offY) / scale;
            Rgba sum;
            for (int sy = std::max(0, int(std::floor(sy0))); sy < std::min(kH, int(std::ceil(sy1))); ++sy)
                for (int sx = std::max(0, int(std::floor(sx0))); sx < std::min(kW, int(std::ceil(sx1))); ++sx) {
                    const double cover = (std::min(sx1, sx + 1.0) - std::max(sx0, double(sx))) *
                                         (std::min(sy1, sy + 1.0) - std::max(sy0, double(sy)));
                    const Rgba& s = source[static_cast<std::size_t>(sy * kW + sx)];
                    sum.r += s.r * s.a / 255 * cover;
                    sum.g += s.g * s.a / 255 * cover;
                    sum.b += s.b * s.a / 255 * cover;
                    sum.a += s.a * cover;
                }
            const double area = (sx1 - sx0) * (sy1 - sy0);
            const double a = sum.a / area;
            if (a <= 0) continue;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(std::min(255.0, sum.r / sum.a * 255)));
            p[1] = static_cast<std::uint8_t>(std::lround(std::min(255.0, sum.g / sum.a * 255)));
            p[2] = static_cast<std::uint8_t>(std::lround(std::min(255.0, sum.b / sum.a * 255)));
            p[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0, a)));
        }
    return rgba;
}

// Written under a temporary name and renamed: a failed run leaves no half file.
bool writeFile(const std::filesystem::path& path, const std::function<bool(FILE*)>& write) {
    const std::string part = path.string() + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = write(f);
    if (std::fclose(f) != 0 || !ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

bool writePng(FILE* f, const std::vector<std::uint8_t>& rgba, int size) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y) * size * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeCpp(FILE* f, const std::vector<std::uint8_t>& rgba, int size) {
    std::fprintf(f, "// Made by tools/make_icon.cpp from the saucer: the window's icon, %d x %d.\n", size, size);
    std::fprintf(f, "#include \"window/window_icon.h\"\n\nnamespace vt {\n\n");
    std::fprintf(f, "const std::array<std::uint32_t, kWindowIconSize * kWindowIconSize> kWindowIconArgb = {\n");
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::uint32_t argb = (std::uint32_t{rgba[i + 3]} << 24) | (std::uint32_t{rgba[i]} << 16) |
                                   (std::uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
        std::fprintf(f, "0x%08x,%s", argb, (i / 4) % 8 == 7 ? "\n" : " ");
    }
    std::fprintf(f, "};\n\n}  // namespace vt\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool theme = argc == 4 && std::string(argv[1]) == "--theme";
    if (!theme && argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png SIZE | make_icon --theme ICON_DIR WINDOW_ICON.cpp\n");
        return 2;
    }
    const auto source = saucer();
    if (!theme) {
        const int size = std::atoi(argv[2]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "make_icon: SIZE must be 16..1024\n");
            return 2;
        }
        const auto rgba = icon(source, size);
        if (!writeFile(argv[1], [&](FILE* f) { return writePng(f, rgba, size); })) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }
    const std::filesystem::path dir = argv[2];
    for (int size : kSizes) {
        const auto rgba = icon(source, size);
        const auto folder = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const auto file = folder / "vantorelisas.png";
        if (error || !writeFile(file, [&](FILE* f) { return writePng(f, rgba, size); })) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    const auto rgba = icon(source, vt::kWindowIconSize);
    if (!writeFile(argv[3], [&](FILE* f) { return writeCpp(f, rgba, vt::kWindowIconSize); })) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
