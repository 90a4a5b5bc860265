#include "output/video_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt {

YCbCr bt709FullRange(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
    const double luma = (kr * r + kg * g + kb * b) / 255.0;
    const double pb = (b / 255.0 - luma) / (2.0 * (1.0 - kb));
    const double pr = (r / 255.0 - luma) / (2.0 * (1.0 - kr));
    const auto level = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return {level(255.0 * luma), level(128.0 + 255.0 * pb), level(128.0 + 255.0 * pr)};
}

std::array<YCbCr, 16> videoColours(const Palette& palette) {
    std::array<YCbCr, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6 c = palette[i];
        colours[i] = bt709FullRange(to8Bit(c.r), to8Bit(c.g), to8Bit(c.b));
    }
    return colours;
}

namespace {

// The scale as a constant, so that its divisions are shifts and multiplies.
template <int scale>
void fillScaled(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette, const YuvPlanes& out) {
    const std::array<YCbCr, 16> table = videoColours(palette);
    // Nothing written aliases what is read: byte stores would otherwise make
    // the compiler read every colour and pixel again after each one.
    const YCbCr* __restrict colours = table.data();
    const std::uint8_t* __restrict show = pixels.data();
    constexpr int width = kScreenWidth * scale, height = kScreenHeight * scale;

    // Luma: each show line widened once, then repeated. A show pixel's
    // luma block row is one table entry, stored whole.
    std::array<std::uint32_t, 16> lumaRows{};
    for (std::size_t i = 0; i < lumaRows.size(); ++i) lumaRows[i] = table[i].y * 0x01010101u;
    const std::uint32_t* __restrict lumaRow = lumaRows.data();
    std::array<std::uint8_t, width + 4> widened{};
    for (int row = 0; row < kScreenHeight; ++row) {
        const std::uint8_t* src = show + row * kScreenWidth;
        std::uint8_t* __restrict dst = widened.data();
        for (int x = 0; x < kScreenWidth; ++x) std::memcpy(dst + x * scale, lumaRow + (src[x] & 15), 4);
        for (int i = 0; i < scale; ++i) std::memcpy(out.y + (row * scale + i) * out.yStride, widened.data(), width);
    }
    // Chroma: each sample the rounded mean of the four picture pixels it
    // covers. At scale 2 they are all one show pixel, whose colour it keeps.
    if constexpr (scale == 2) {
        for (int row = 0; row < kScreenHeight; ++row) {
            const std::uint8_t* src = show + row * kScreenWidth;
            std::uint8_t* __restrict cb = out.cb + row * out.cbStride;
            std::uint8_t* __restrict cr = out.cr + row * out.crStride;
            for (int x = 0; x < kScreenWidth; ++x) {
                const YCbCr& c = colours[src[x] & 15];
                cb[x] = c.cb;
                cr[x] = c.cr;
            }
        }
        return;
    }
    for (int cy = 0; cy < height / 2; ++cy) {
        const std::uint8_t* top = show + (2 * cy / scale) * kScreenWidth;
        const std::uint8_t* bottom = show + ((2 * cy + 1) / scale) * kScreenWidth;
        std::uint8_t* __restrict cb = out.cb + cy * out.cbStride;
        std::uint8_t* __restrict cr = out.cr + cy * out.crStride;
        for (int cx = 0; cx < width / 2; ++cx) {
            const int left = 2 * cx / scale, right = (2 * cx + 1) / scale;
            const YCbCr& a = colours[top[left] & 15];
            const YCbCr& b = colours[top[right] & 15];
            const YCbCr& c = colours[bottom[left] & 15];
            const YCbCr& d = colours[bottom[right] & 15];
            cb[cx] = static_cast<std::uint8_t>((a.cb + b.cb + c.cb + d.cb + 2) / 4);
            cr[cx] = static_cast<std::uint8_t>((a.cr + b.cr + c.cr + d.cr + 2) / 4);
        }
    }
}

}  // namespace

void fillVideoPicture(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette, int scale,
                      const YuvPlanes& out) {
    switch (scale) {
        case 1: return fillScaled<1>(pixels, palette, out);
        case 2: return fillScaled<2>(pixels, palette, out);
        default: return fillScaled<3>(pixels, palette, out);
    }
}

}  // namespace vt
