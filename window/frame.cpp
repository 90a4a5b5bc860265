#include "window/frame.h"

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
    convertRows(frame, out, pitchBytes, {0, 0, kScreenWidth, kScreenHeight}, 0, kScreenHeight);
}

std::pair<int, int> outputRows(const PictureRect& r, int rowBegin, int rowEnd) {
    // Output row oy shows source row floor((oy - r.y) * 480 / r.h).
    const auto first = [&](int sy) { return r.y + (sy * r.h + kScreenHeight - 1) / kScreenHeight; };
    return {first(rowBegin), first(rowEnd)};
}

void convertRows(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes, const PictureRect& r, int rowBegin,
                 int rowEnd) {
    const auto table = argbTable(frame.palette);
    const int scale = (r.w % kScreenWidth == 0 && r.h == r.w / kScreenWidth * kScreenHeight) ? r.w / kScreenWidth : 0;
    std::vector<int> sourceX;
    if (scale == 0) {  // not a whole multiple: each output column's source column
        sourceX.resize(static_cast<std::size_t>(r.w));
        for (int x = 0; x < r.w; ++x) sourceX[static_cast<std::size_t>(x)] = x * kScreenWidth / r.w;
    }
    auto* base = reinterpret_cast<unsigned char*>(out);
    const auto rowBytes = static_cast<std::size_t>(r.w) * sizeof(std::uint32_t);
    for (int sy = rowBegin; sy < rowEnd; ++sy) {
        const auto [oy0, oy1] = outputRows(r, sy, sy + 1);
        if (oy0 >= oy1) continue;  // scaled down: this row is not shown
        const std::uint8_t* src = frame.pixels.data() + static_cast<std::ptrdiff_t>(sy) * kScreenWidth;
        unsigned char* row = base + static_cast<std::ptrdiff_t>(oy0) * pitchBytes;
        auto* dst = reinterpret_cast<std::uint32_t*>(row) + r.x;
        if (scale == 1) {
            for (int x = 0; x < kScreenWidth; ++x) dst[x] = table[src[x] & 15];
        } else if (scale == 2) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::uint32_t c = table[src[x] & 15];
                dst[2 * x] = c;
                dst[2 * x + 1] = c;
            }
        } else if (scale > 2) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::uint32_t c = table[src[x] & 15];
                for (int i = 0; i < scale; ++i) *dst++ = c;
            }
        } else {
            for (int x = 0; x < r.w; ++x) dst[x] = table[src[sourceX[static_cast<std::size_t>(x)]] & 15];
        }
        // The other output rows of this source row are copies of the first.
        const unsigned char* first = row + static_cast<std::ptrdiff_t>(r.x) * 4;
        for (int oy = oy0 + 1; oy < oy1; ++oy)
            std::memcpy(base + static_cast<std::ptrdiff_t>(oy) * pitchBytes + static_cast<std::ptrdiff_t>(r.x) * 4,
                        first, rowBytes);
    }
}

std::vector<std::pair<int, int>> changedRows(const FrameSnapshot& before, const FrameSnapshot& after) {
    if (before.palette != after.palette) return {{0, kScreenHeight}};
    constexpr int kJoin = 8;  // fewer, larger updates: each costs a request to the display
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto offset = static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        if (std::memcmp(before.pixels.data() + offset, after.pixels.data() + offset, kScreenWidth) == 0) continue;
        if (!bands.empty() && y - bands.back().second <= kJoin) {
            bands.back().second = y + 1;
        } else {
            bands.emplace_back(y, y + 1);
        }
    }
    return bands;
}

std::vector<PictureRect> borderRects(int outputWidth, int outputHeight, const PictureRect& r) {
    std::vector<PictureRect> bars;
    const auto add = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0) bars.push_back({x, y, w, h});
    };
    add(0, 0, outputWidth, r.y);                                      // above
    add(0, r.y + r.h, outputWidth, outputHeight - (r.y + r.h));       // below
    add(0, r.y, r.x, r.h);                                            // left
    add(r.x + r.w, r.y, outputWidth - (r.x + r.w), r.h);              // right
    return bars;
}

PictureRect pictureRect(int outputWidth, int outputHeight) {
    const int w = std::max(outputWidth, 1);
    const int h = std::max(outputHeight, 1);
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
