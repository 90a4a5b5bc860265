/*
 * Converts a screen of palette indices into separate Y, Cb and Cr planes, at one, two or three
 * times its size. The 16 colours are converted once per picture, so each pixel costs only a
 * lookup. Rows are then written in pairs, because two picture rows share one chroma row. The
 * caller provides the planes, which must hold the whole scaled picture.
 */
#include "platform/video_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vt {

YCbCr bt709FullRange(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
    const double luma = (kr * r + kg * g + kb * b) / 255.0;
    // The divisor brings the difference into -0.5 to 0.5: pure blue gives 0.9278 / 1.8556 = 0.5.
    const double pb = (b / 255.0 - luma) / (2.0 * (1.0 - kb));
    const double pr = (r / 255.0 - luma) / (2.0 * (1.0 - kr));
    // Pure blue reaches 128 + 127.5 = 255.5, which can round to 256; without the clamp the cast
    // would wrap that to 0.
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

// The scale as a constant, so that widening a line divides by one.
template <int scale>
void fillScaled(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette, const YuvPlanes& out) {
    const std::array<YCbCr, 16> colours = videoColours(palette);
    constexpr std::size_t width = static_cast<std::size_t>(kScreenWidth * scale);
    constexpr int height = kScreenHeight * scale;
    // One show line widened to the picture's width, in each of the three planes.
    struct Line {
        // No show row is -1, so the first request always fills the line.
        int row = -1;
        std::vector<std::uint8_t> y, cb, cr;
    };
    Line lines[2];
    for (Line& l : lines) l.y.resize(width), l.cb.resize(width), l.cr.resize(width);
    const auto widened = [&](int pictureRow, Line& l) -> const Line& {
        const int row = pictureRow / scale;
        if (l.row == row) return l;
        l.row = row;
        const std::uint8_t* src = &pixels[static_cast<std::size_t>(row * kScreenWidth)];
        for (std::size_t x = 0; x < width; ++x) {
            // The mask keeps the index inside the 16 colours.
            const YCbCr& c = colours[src[x / scale] & 15];
            l.y[x] = c.y;
            l.cb[x] = c.cb;
            l.cr[x] = c.cr;
        }
        return l;
    };

    // Width and height must be even, since each pass also touches row y + 1 and column x + 1.
    for (int y = 0; y < height; y += 2) {
        const Line& top = widened(y, lines[0]);
        // At scale 3, picture rows 2 and 3 show rows 0 and 1, so the bottom needs a buffer of its
        // own or it would overwrite the top.
        const Line& bottom = (y + 1) / scale == top.row ? top : widened(y + 1, lines[1]);
        std::copy(top.y.begin(), top.y.end(), out.y + y * out.yStride);
        std::copy(bottom.y.begin(), bottom.y.end(), out.y + (y + 1) * out.yStride);
        // A chroma sample is the rounded mean of its four pixels: at scale 2,
        // exactly the colour of the one show pixel they all show.
        std::uint8_t* cb = out.cb + (y / 2) * out.cbStride;
        std::uint8_t* cr = out.cr + (y / 2) * out.crStride;
        for (std::size_t x = 0; x < width; x += 2) {
            // Adding 2 before dividing by 4 rounds to nearest; the sum is an int, so four bytes
            // cannot overflow it.
            cb[x / 2] = static_cast<std::uint8_t>((top.cb[x] + top.cb[x + 1] + bottom.cb[x] + bottom.cb[x + 1] + 2) / 4);
            cr[x / 2] = static_cast<std::uint8_t>((top.cr[x] + top.cr[x + 1] + bottom.cr[x] + bottom.cr[x + 1] + 2) / 4);
        }
    }
}

}  // namespace

// Any scale other than 1 or 2 is drawn as 3, so the planes must be sized for that.
void fillVideoPicture(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette, int scale,
                      const YuvPlanes& out) {
    switch (scale) {
        case 1: return fillScaled<1>(pixels, palette, out);
        case 2: return fillScaled<2>(pixels, palette, out);
        default: return fillScaled<3>(pixels, palette, out);
    }
}

}  // namespace vt
