// Build-time tool: the desktop icon, made from the show's own saucer as the
// star tunnel shows it, scaled up by whole pixels on a transparent ground.
// Usage: make_icon OUTPUT.png SIZE
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/saucer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 32 || size > 1024) {
        std::fprintf(stderr, "make_icon: SIZE must be 32..1024\n");
        return 2;
    }
    vt::HeadlessPlatform platform;
    vt::Device d(platform);
    d.setMode();
    d.seedRandom(4.0);  // a fixed row of lights
    vt::drawSaucer(d, 200, 200, 5);
    // The saucer spans (188, 188)..(212, 207): 25 x 20 pixels.
    constexpr int kLeft = 188, kTop = 188, kW = 25, kH = 20;
    const int scale = size / kW;
    const int offX = (size - kW * scale) / 2, offY = (size - kH * scale) / 2;
    std::vector<png_byte> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    const vt::Palette palette = vt::defaultPalette();
    // The black around the saucer is the transparent ground; its black band stays.
    std::vector<int> attr(kW * kH);
    std::vector<bool> outside(kW * kH, false);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            attr[static_cast<std::size_t>(y * kW + x)] =
                d.readPixel(static_cast<float>(kLeft + x), static_cast<float>(kTop + y));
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
    for (int y = 0; y < kH * scale; ++y)
        for (int x = 0; x < kW * scale; ++x) {
            const std::size_t cell = static_cast<std::size_t>((y / scale) * kW + x / scale);
            if (outside[cell]) continue;
            const int a = attr[cell];
            png_byte* p = &rgba[(static_cast<std::size_t>(offY + y) * size + offX + x) * 4];
            p[0] = vt::to8Bit(palette[static_cast<std::size_t>(a)].r);
            p[1] = vt::to8Bit(palette[static_cast<std::size_t>(a)].g);
            p[2] = vt::to8Bit(palette[static_cast<std::size_t>(a)].b);
            p[3] = 255;
        }
    const std::string part = std::string(argv[1]) + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(f);
        std::remove(part.c_str());
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y) * size * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0 || std::rename(part.c_str(), argv[1]) != 0) {
        std::remove(part.c_str());
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
