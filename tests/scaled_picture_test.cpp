// The page's canvas at its size on the screen (web/scaled_picture.h): every
// device pixel shows the picture pixel whose place covers it, drawn only
// where the rows' spans say, at the sizes the page lays the canvas out at.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/screen.h"
#include "web/scaled_picture.h"

namespace vt {
namespace {

constexpr std::uint32_t kUntouched = 0xdeadbeef;

// Every picture pixel a word of its own.
std::vector<std::uint32_t> numberedPicture() {
    std::vector<std::uint32_t> p(kPixelCount);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = 0xff000000u | static_cast<std::uint32_t>(i);
    return p;
}

// The picture pixel a device pixel shows, counted the other way round: the
// last whose start, ⌊i·size/count⌋, is not past it.
int coveringPixel(int device, int size, int count) {
    int i = 0;
    while (i + 1 < count && static_cast<long long>(i + 1) * size / count <= device) ++i;
    return i;
}

struct Spans {
    std::vector<std::int32_t> rows = std::vector<std::int32_t>(2 * kScreenHeight);
    void set(int y, int from, int to) {
        rows[2 * static_cast<std::size_t>(y)] = from;
        rows[2 * static_cast<std::size_t>(y) + 1] = to;
    }
    bool covers(int x, int y) const {
        return x >= rows[2 * static_cast<std::size_t>(y)] && x < rows[2 * static_cast<std::size_t>(y) + 1];
    }
};

// The sizes the page draws at: twice the picture (a desktop of 1920 x 1080),
// the picture itself, and the sizes of phones and zoomed windows that are no
// whole multiple, larger and smaller than it.
TEST(ScaledPicture, EveryDevicePixelShowsThePicturePixelThatCoversItWhereTheSpansSay) {
    const auto picture = numberedPicture();
    Spans spans;
    spans.set(0, 0, 640);      // the first row whole
    spans.set(1, 8, 16);       // a word of eight pixels
    spans.set(200, 632, 640);  // up to the right edge
    spans.set(201, 0, 8);      // from the left edge
    spans.set(300, 96, 504);   // most of a row
    spans.set(479, 0, 640);    // the last row whole
    for (const auto& [width, height] : {std::pair{1280, 960}, {640, 480}, {1170, 878}, {1022, 766}, {480, 360},
                                        {1599, 1199}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, kUntouched);
        drawScaled(picture.data(), spans.rows.data(), 0, kScreenHeight, out.data(), width, height);
        int wrong = 0;
        for (int r = 0; r < height && wrong < 5; ++r) {
            const int y = coveringPixel(r, height, kScreenHeight);
            for (int c = 0; c < width && wrong < 5; ++c) {
                const int x = coveringPixel(c, width, kScreenWidth);
                const std::uint32_t want = spans.covers(x, y) ? picture[static_cast<std::size_t>(y) * kScreenWidth + x]
                                                              : kUntouched;
                const std::uint32_t got = out[static_cast<std::size_t>(r) * width + c];
                if (got != want) {
                    ADD_FAILURE() << "device pixel (" << c << ", " << r << ") is " << std::hex << got << ", not " << want;
                    ++wrong;
                }
            }
        }
    }
}

// Rows outside top .. bottom are left alone, though their spans say otherwise.
TEST(ScaledPicture, OnlyTheRowsAskedForAreDrawnOrCopied) {
    const auto picture = numberedPicture();
    Spans spans;
    for (int y = 0; y < kScreenHeight; ++y) spans.set(y, 0, kScreenWidth);
    std::vector<std::uint32_t> out(1280 * 960, kUntouched);
    drawScaled(picture.data(), spans.rows.data(), 10, 12, out.data(), 1280, 960);
    std::vector<std::uint32_t> copy(kPixelCount, kUntouched);
    copySpans(picture.data(), copy.data(), spans.rows.data(), 10, 12);
    for (int y : {9, 10, 11, 12}) {
        const bool drawn = y == 10 || y == 11;
        EXPECT_EQ(out[static_cast<std::size_t>(2 * y) * 1280 + 5] != kUntouched, drawn) << "row " << y;
        EXPECT_EQ(out[static_cast<std::size_t>(2 * y + 1) * 1280 + 1279] != kUntouched, drawn) << "row " << y;
        EXPECT_EQ(copy[static_cast<std::size_t>(y) * kScreenWidth + 5] != kUntouched, drawn) << "row " << y;
    }
}

// Only the spans go from the show's picture to the page's.
TEST(ScaledPicture, CopySpansTakesTheSpansAlone) {
    const auto picture = numberedPicture();
    Spans spans;
    spans.set(3, 16, 24);
    spans.set(479, 632, 640);
    std::vector<std::uint32_t> copy(kPixelCount, kUntouched);
    copySpans(picture.data(), copy.data(), spans.rows.data(), 0, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kScreenWidth + x;
            ASSERT_EQ(copy[i], spans.covers(x, y) ? picture[i] : kUntouched) << x << ", " << y;
        }
}

}  // namespace
}  // namespace vt
