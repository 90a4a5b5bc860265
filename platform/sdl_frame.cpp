/*
 * Turns a frame of palette indices into 32-bit ARGB pixels and works out where the picture sits,
 * centred, in an output of any size.
 */
#include "platform/sdl_frame.h"

#include <algorithm>
#include <cstring>

namespace vt {

std::array<std::uint32_t, 16> argbTable(const Palette& palette) {
    std::array<std::uint32_t, 16> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Rgb6 c = palette[i];
        t[i] = 0xFF000000u | (std::uint32_t{to8Bit(c.r)} << 16) | (std::uint32_t{to8Bit(c.g)} << 8) | to8Bit(c.b);
    }
    return t;
}

void convertFrame(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes) {
    const auto table = argbTable(frame.palette);
    const std::uint8_t* src = frame.pixels.data();
    auto* row = reinterpret_cast<unsigned char*>(out);
    // Rows advance by the pitch in bytes, which may be larger than the pixels of a row take.
    for (int y = 0; y < kScreenHeight; ++y, src += kScreenWidth, row += pitchBytes) {
        auto* dst = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < kScreenWidth; ++x) dst[x] = table[src[x] & 15];
    }
}

PictureRect pictureRect(int outputWidth, int outputHeight) {
    const int w = std::max(outputWidth, 1);
    const int h = std::max(outputHeight, 1);
    // The largest whole factor that fits both ways: an output 2.5 screens wide and 3 high gives 2.
    // Below one screen it is 0, and the picture shrinks instead, keeping its proportions rounded
    // to the nearest pixel and at least 1 pixel each way.
    const int k = std::min(w / kScreenWidth, h / kScreenHeight);
    int pw = 0, ph = 0;
    if (k >= 1) {
        pw = k * kScreenWidth;
        ph = k * kScreenHeight;
    } else if (w * kScreenHeight <= h * kScreenWidth) {  // width limits
        pw = w;
        ph = std::max(1, (w * kScreenHeight + kScreenWidth / 2) / kScreenWidth);
    } else {
        ph = h;
        pw = std::max(1, (h * kScreenWidth + kScreenHeight / 2) / kScreenHeight);
    }
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

}  // namespace vt
