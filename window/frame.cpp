#include "window/frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

namespace {

// The whole-number scale of r, or 0 when it is none.
int wholeScale(const PictureRect& r) {
    return (r.w % kScreenWidth == 0 && r.h == r.w / kScreenWidth * kScreenHeight) ? r.w / kScreenWidth : 0;
}

// Whether eight bytes are the same, in one comparison.
bool sameEight(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return x == y;
}

// The output columns [first, end) that source columns [begin, end) cover in r.
std::pair<int, int> outputColumns(const PictureRect& r, int columnBegin, int columnEnd) {
    // Output column ox shows source column floor((ox - r.x) * 640 / r.w).
    const auto first = [&](int sx) { return r.x + (sx * r.w + kScreenWidth - 1) / kScreenWidth; };
    return {first(columnBegin), first(columnEnd)};
}

}  // namespace

std::pair<int, int> outputRows(const PictureRect& r, int rowBegin, int rowEnd) {
    // Output row oy shows source row floor((oy - r.y) * 480 / r.h).
    const auto first = [&](int sy) { return r.y + (sy * r.h + kScreenHeight - 1) / kScreenHeight; };
    return {first(rowBegin), first(rowEnd)};
}

PictureRect outputArea(const PictureRect& r, const PictureRect& area) {
    const auto [x0, x1] = outputColumns(r, area.x, area.x + area.w);
    const auto [y0, y1] = outputRows(r, area.y, area.y + area.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void convertRows(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes, const PictureRect& r, int rowBegin,
                 int rowEnd) {
    convertArea(frame, out, pitchBytes, r, {0, rowBegin, kScreenWidth, rowEnd - rowBegin});
}

namespace {

// Each output column's source column, for a scale that is no whole multiple
// (none otherwise): worked out once per conversion, not per pixel.
std::vector<int> sourceColumns(const PictureRect& r, int scale) {
    std::vector<int> columns;
    if (scale > 0) return columns;
    columns.resize(static_cast<std::size_t>(std::max(r.w, 0)));
    for (int x = 0; x < r.w; ++x) columns[static_cast<std::size_t>(x)] = x * kScreenWidth / r.w;
    return columns;
}

// What the rows of one conversion share: the colours, where the picture goes
// and its scale.
struct Conversion {
    Conversion(const FrameSnapshot& source, std::uint32_t* out, int pitch, const PictureRect& place)
        : frame(source), table(argbTable(source.palette)), base(reinterpret_cast<unsigned char*>(out)),
          pitchBytes(pitch), r(place), scale(wholeScale(place)), sourceX(sourceColumns(place, scale)) {}

    // Source columns [x0, x1) of source row sy.
    void span(int sy, int x0, int x1) const {
        // Spans are often a few pixels long: a whole scale needs no division.
        const auto [oy0, oy1] = scale > 0 ? std::pair{r.y + sy * scale, r.y + (sy + 1) * scale} : outputRows(r, sy, sy + 1);
        const auto [ox0, ox1] = scale > 0 ? std::pair{r.x + x0 * scale, r.x + x1 * scale} : outputColumns(r, x0, x1);
        if (oy0 >= oy1 || ox0 >= ox1) return;  // scaled down: none of it shows
        const std::uint8_t* src = frame.pixels.data() + static_cast<std::ptrdiff_t>(sy) * kScreenWidth;
        unsigned char* row = base + static_cast<std::ptrdiff_t>(oy0) * pitchBytes;
        auto* dst = reinterpret_cast<std::uint32_t*>(row) + ox0;
        if (scale == 1) {
            for (int x = x0; x < x1; ++x) *dst++ = table[src[x] & 15];
        } else if (scale == 2) {  // both output rows at once: spans are often short
            auto* below = reinterpret_cast<std::uint32_t*>(row + pitchBytes) + ox0;
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t c = table[src[x] & 15];
                dst[0] = dst[1] = below[0] = below[1] = c;
                dst += 2;
                below += 2;
            }
            return;
        } else if (scale > 2) {
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t c = table[src[x] & 15];
                for (int i = 0; i < scale; ++i) *dst++ = c;
            }
        } else {  // not a whole multiple: each output column's source column
            for (int ox = ox0; ox < ox1; ++ox) *dst++ = table[src[sourceX[static_cast<std::size_t>(ox - r.x)]] & 15];
        }
        // The other output rows of this source row are copies of the first.
        const auto bytes = static_cast<std::size_t>(ox1 - ox0) * sizeof(std::uint32_t);
        const unsigned char* first = row + static_cast<std::ptrdiff_t>(ox0) * 4;
        for (int oy = oy0 + 1; oy < oy1; ++oy)
            std::memcpy(base + static_cast<std::ptrdiff_t>(oy) * pitchBytes + static_cast<std::ptrdiff_t>(ox0) * 4, first,
                        bytes);
    }

    const FrameSnapshot& frame;
    const std::array<std::uint32_t, 16> table;
    unsigned char* const base;
    const int pitchBytes;
    const PictureRect r;
    const int scale;
    const std::vector<int> sourceX;
};

}  // namespace

void convertArea(const FrameSnapshot& frame, std::uint32_t* out, int pitchBytes, const PictureRect& r,
                 const PictureRect& area) {
    const Conversion c(frame, out, pitchBytes, r);
    for (int sy = area.y; sy < area.y + area.h; ++sy) c.span(sy, area.x, area.x + area.w);
}

std::vector<PictureRect> convertChanges(FrameSnapshot& shown, const FrameSnapshot& frame, std::uint32_t* out,
                                        int pitchBytes, const PictureRect& r) {
    const PictureRect whole{0, 0, kScreenWidth, kScreenHeight};
    if (shown.palette != frame.palette) {  // every pixel has another colour
        convertArea(frame, out, pitchBytes, r, whole);
        shown.pixels = frame.pixels;
        shown.palette = frame.palette;
        return {whole};
    }
    const Conversion c(frame, out, pitchBytes, r);
    constexpr int kGroup = 8;
    constexpr int kTiles = kScreenWidth / kAreaTileWidth;
    static_assert(kTiles * kAreaTileWidth == kScreenWidth && kTiles <= 32 && kAreaTileWidth % kGroup == 0);
    std::vector<PictureRect> areas;
    const auto lastSlice = [](const PictureRect& a) { return (a.y + a.h - 1) / kAreaTileRows; };
    for (int slice = 0; slice * kAreaTileRows < kScreenHeight; ++slice) {
        const int y0 = slice * kAreaTileRows, y1 = std::min(kScreenHeight, y0 + kAreaTileRows);
        std::uint32_t tiles = 0;
        int top = -1, bottom = -1;
        for (int y = y0; y < y1; ++y) {
            const auto offset = static_cast<std::ptrdiff_t>(y) * kScreenWidth;
            std::uint8_t* before = shown.pixels.data() + offset;
            const std::uint8_t* after = frame.pixels.data() + offset;
            if (std::memcmp(before, after, kScreenWidth) == 0) continue;
            for (int x = 0; x < kScreenWidth;) {
                if (sameEight(before + x, after + x)) {
                    x += kGroup;
                    continue;
                }
                int x1 = x + kGroup;
                while (x1 < kScreenWidth && !sameEight(before + x1, after + x1)) x1 += kGroup;
                c.span(y, x, x1);
                std::memcpy(before + x, after + x, static_cast<std::size_t>(x1 - x));
                for (int t = x / kAreaTileWidth; t <= (x1 - 1) / kAreaTileWidth; ++t) tiles |= std::uint32_t{1} << t;
                x = x1;
            }
            if (top < 0) top = y;
            bottom = y;
        }
        for (int t = 0; t < kTiles;) {
            if ((tiles >> t & 1) == 0) {
                ++t;
                continue;
            }
            int t1 = t;
            while (t1 < kTiles && (tiles >> t1 & 1) != 0) ++t1;
            const PictureRect area{t * kAreaTileWidth, top, (t1 - t) * kAreaTileWidth, bottom - top + 1};
            t = t1;
            // Under an area of the same columns in the row of tiles above,
            // it lengthens that one (the rows between are in it too).
            const auto above = std::find_if(areas.begin(), areas.end(), [&](const PictureRect& a) {
                return a.x == area.x && a.w == area.w && lastSlice(a) == slice - 1;
            });
            if (above != areas.end()) {
                above->h = area.y + area.h - above->y;
            } else {
                areas.push_back(area);
            }
        }
    }
    return areas;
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
