#include "output/video_picture.h"

#include <cstring>

namespace vt {

namespace {

// The scale is a constant throughout, so that its divisions are shifts and
// multiplies.

// Each show line widened once, `bytes` per video pixel from its colour's
// entry in `perColour`, then repeated `scale` times.
template <int scale, int bytes>
void fillRepeated(const std::uint8_t* __restrict show, const std::array<std::uint32_t, 16>& perColour,
                  std::uint8_t* plane, std::ptrdiff_t stride) {
    constexpr int width = kScreenWidth * scale;
    const std::uint32_t* __restrict entry = perColour.data();
    std::array<std::uint8_t, width * bytes + 4> widened{};
    for (int row = 0; row < kScreenHeight; ++row) {
        const std::uint8_t* src = show + row * kScreenWidth;
        std::uint8_t* __restrict dst = widened.data();
        for (int x = 0; x < kScreenWidth; ++x) {
            for (int i = 0; i < (bytes == 1 ? 1 : scale); ++i) std::memcpy(dst + (x * scale + i) * bytes, entry + (src[x] & 15), 4);
        }
        for (int i = 0; i < scale; ++i) std::memcpy(plane + (row * scale + i) * stride, widened.data(), width * bytes);
    }
}

// One byte a colour, repeated over four (a show pixel's row at scale <= 3).
template <class Channel>
std::array<std::uint32_t, 16> bytesOf(Channel channel) {
    std::array<std::uint32_t, 16> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = channel(i) * 0x01010101u;
    return rows;
}

template <int scale>
void fillRgb(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette, PictureLayout layout,
             const PicturePlanes& out) {
    const auto channel = [&](std::size_t i, int c) -> std::uint32_t {
        const Rgb6 p = palette[i];
        return to8Bit(c == 0 ? p.r : c == 1 ? p.g : p.b);
    };
    if (layout == PictureLayout::PackedBgr0) {
        std::array<std::uint32_t, 16> bgr0{};
        for (std::size_t i = 0; i < bgr0.size(); ++i) {
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(channel(i, 2)), static_cast<std::uint8_t>(channel(i, 1)),
                                           static_cast<std::uint8_t>(channel(i, 0)), 0};
            std::memcpy(&bgr0[i], bytes, 4);
        }
        fillRepeated<scale, 4>(pixels.data(), bgr0, out.data[0], out.stride[0]);
        return;
    }
    // FFmpeg's planar RGB: green, blue, red.
    const int order[3] = {1, 2, 0};
    for (int plane = 0; plane < 3; ++plane) {
        fillRepeated<scale, 1>(pixels.data(), bytesOf([&](std::size_t i) { return channel(i, order[plane]); }),
                               out.data[static_cast<std::size_t>(plane)], out.stride[static_cast<std::size_t>(plane)]);
    }
}

template <int scale>
void fillYuv(const std::array<std::uint8_t, kPixelCount>& pixels, const std::array<YCbCr, 16>& table,
             const PicturePlanes& out) {
    // Nothing written aliases what is read: byte stores would otherwise make
    // the compiler read every colour and pixel again after each one.
    const YCbCr* __restrict colours = table.data();
    const std::uint8_t* __restrict show = pixels.data();
    constexpr int width = kScreenWidth * scale, height = kScreenHeight * scale;
    // Luma: a show pixel's block row is one table entry, stored whole.
    fillRepeated<scale, 1>(show, bytesOf([&](std::size_t i) { return table[i].y; }), out.data[0], out.stride[0]);
    // Chroma: each sample the rounded mean of the four picture pixels it
    // covers. At scale 2 they are all one show pixel, whose colour it keeps.
    if constexpr (scale == 2) {
        for (int row = 0; row < kScreenHeight; ++row) {
            const std::uint8_t* src = show + row * kScreenWidth;
            std::uint8_t* __restrict cb = out.data[1] + row * out.stride[1];
            std::uint8_t* __restrict cr = out.data[2] + row * out.stride[2];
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
        std::uint8_t* __restrict cb = out.data[1] + cy * out.stride[1];
        std::uint8_t* __restrict cr = out.data[2] + cy * out.stride[2];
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

void fillVideoPicture(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette,
                      const std::array<YCbCr, 16>& colours, int scale, PictureLayout layout, const PicturePlanes& out) {
    if (layout == PictureLayout::Yuv420) {
        switch (scale) {
            case 1: return fillYuv<1>(pixels, colours, out);
            case 2: return fillYuv<2>(pixels, colours, out);
            default: return fillYuv<3>(pixels, colours, out);
        }
    }
    switch (scale) {
        case 1: return fillRgb<1>(pixels, palette, layout, out);
        case 2: return fillRgb<2>(pixels, palette, layout, out);
        default: return fillRgb<3>(pixels, palette, layout, out);
    }
}

}  // namespace vt
