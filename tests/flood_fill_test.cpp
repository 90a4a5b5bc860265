// Flood fill: the painted region against a plain breadth-first reference,
// the cases that paint nothing, and the work space limit.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

using Pixels = std::array<std::uint8_t, kPixelCount>;

// Pixel by pixel, 4-connected: what the fill must paint.
Pixels referenceFill(Pixels px, int sx, int sy, std::uint8_t paint) {
    const auto at = [&](int x, int y) -> std::uint8_t& { return px[static_cast<std::size_t>(y * kScreenWidth + x)]; };
    if (sx < 0 || sx >= kScreenWidth || sy < 0 || sy >= kScreenHeight || at(sx, sy) == paint) return px;
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    at(sx, sy) = paint;
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (auto [nx, ny] : next) {
            if (nx < 0 || nx >= kScreenWidth || ny < 0 || ny >= kScreenHeight || at(nx, ny) == paint) continue;
            at(nx, ny) = paint;
            todo.push_back({nx, ny});
        }
    }
    return px;
}

class FloodFillTest : public ::testing::Test {
protected:
    FloodFillTest() { d.setMode(); }

    void expectLikeReference(float sx, float sy, int paint) {
        const Pixels want = referenceFill(d.screen().pixels, roundCoordinate(sx), roundCoordinate(sy),
                                          static_cast<std::uint8_t>(paint));
        d.floodFill(sx, sy, paint);
        int wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i) wrong += d.screen().pixels[i] != want[i];
        EXPECT_EQ(wrong, 0) << "pixels differing from the reference fill";
        EXPECT_EQ(d.screen().graphicsX, roundCoordinate(sx));
        EXPECT_EQ(d.screen().graphicsY, roundCoordinate(sy));
    }

    HeadlessPlatform p;
    Device d{p};
};

TEST_F(FloodFillTest, WholeEmptyScreen) {
    d.floodFill(320, 240, 3);
    for (auto v : d.screen().pixels) ASSERT_EQ(v, 3);
    // From a corner, onto a uniform screen of another colour.
    d.floodFill(639, 479, 0);
    for (auto v : d.screen().pixels) ASSERT_EQ(v, 0);
}

TEST_F(FloodFillTest, InsideClosedOutlines) {
    d.drawEllipse(200, 200, 80, 15);
    d.drawEllipse(200, 200, 30, 15, {}, {}, 0.5f);  // an island inside
    const int before = d.readPixel(200, 200);
    expectLikeReference(200, 150, 15);
    EXPECT_EQ(d.readPixel(200, 200), before);  // the island's inside stays
    EXPECT_EQ(d.readPixel(200, 130), 15);
    EXPECT_EQ(d.readPixel(200, 290), 0);  // outside stays
    EXPECT_EQ(d.readPixel(0, 0), 0);
}

TEST_F(FloodFillTest, DiagonalGapHolds) {
    // A diamond of 45 degree lines: its pixels touch only at corners.
    d.drawLine(300, 100, 350, 150, 15);
    d.drawLine(350, 150, 300, 200, 15);
    d.drawLine(300, 200, 250, 150, 15);
    d.drawLine(250, 150, 300, 100, 15);
    expectLikeReference(300, 150, 15);
    EXPECT_EQ(d.readPixel(300, 150), 15);
    EXPECT_EQ(d.readPixel(301, 100), 0);  // just outside, by the corner
    EXPECT_EQ(d.readPixel(326, 125), 0);  // the diagonal neighbour outside a border pixel
    EXPECT_EQ(d.readPixel(325, 126), 15);
    EXPECT_EQ(d.readPixel(0, 0), 0);
}

TEST_F(FloodFillTest, AwkwardShapes) {
    // Spirals, combs and pockets that send runs back towards the rows they
    // came from, in every direction; the seed in several places.
    for (int i = 0; i < 12; ++i) {
        const float t = static_cast<float>(i * 20);
        d.drawLine(20 + t, 20 + t, 620 - t, 20 + t, 15);
        d.drawLine(620 - t, 20 + t, 620 - t, 460 - t, 15);
        d.drawLine(620 - t, 460 - t, 40 + t, 460 - t, 15);
        d.drawLine(40 + t, 460 - t, 40 + t, 40 + t, 15);
    }
    for (int x = 0; x < 640; x += 3) d.drawLine(static_cast<float>(x), 0, static_cast<float>(x), 10, 15);
    for (int k = 0; k < 40; ++k) d.drawEllipse(static_cast<float>(100 + k * 11), 300, 6, 15, 0.5f, 5.5f);
    expectLikeReference(320, 240, 15);
    expectLikeReference(1, 5, 15);
    expectLikeReference(639, 479, 15);
}

// Columns whose sides stay where they are, which the fill paints row after
// row, and what ends that: a bound pixel inside, a side that opens or moves,
// the screen's edges.
TEST_F(FloodFillTest, StraightColumns) {
    struct Column {
        const char* name;
        std::function<void(Device&)> draw;
        std::vector<std::pair<float, float>> seeds;  // filled one after another
    };
    const auto sides = [](Device& dev, float l, float r) {
        dev.drawLine(l, 0, l, 479, 15);
        dev.drawLine(r, 0, r, 479, 15);
    };
    const Column columns[] = {
        {"OpenToTheTopAndBottomRows", [&](Device& dev) { sides(dev, 100, 200); }, {{150, 240}}},
        {"BoundPixelsInside",
         [&](Device& dev) {
             sides(dev, 100, 200);
             dev.setPixel(150, 300, 15);
             dev.setPixel(101, 310, 15);  // next to a side
             dev.setPixel(199, 320, 15);
             dev.setPixel(150, 100, 15);
         },
         {{150, 240}}},
        {"ASideOpensAndCloses",
         [&](Device& dev) {
             dev.drawLine(100, 0, 100, 299, 15);
             dev.drawLine(100, 306, 100, 479, 15);
             dev.drawLine(60, 290, 60, 320, 15);
             dev.drawLine(60, 290, 100, 290, 15);
             dev.drawLine(60, 320, 100, 320, 15);
             dev.drawLine(200, 0, 200, 349, 15);
             dev.drawLine(200, 356, 200, 479, 15);
             dev.drawLine(240, 340, 240, 365, 15);
             dev.drawLine(200, 340, 240, 340, 15);
             dev.drawLine(200, 365, 240, 365, 15);
         },
         {{150, 20}}},
        {"StepsInBothSides",
         [&](Device& dev) {
             for (int k = 0; k < 8; ++k) {
                 const float y0 = static_cast<float>(k * 60), y1 = y0 + 59;
                 dev.drawLine(static_cast<float>(100 + k * 5), y0, static_cast<float>(100 + k * 5), y1, 15);
                 dev.drawLine(static_cast<float>(300 - k * 7), y0, static_cast<float>(300 - k * 7), y1, 15);
             }
         },
         {{200, 479}}},
        {"AgainstTheScreensSides",
         [&](Device& dev) {
             dev.drawLine(320, 0, 320, 479, 15);
             dev.setPixel(0, 200, 15);
             dev.setPixel(639, 250, 15);
         },
         {{10, 10}, {600, 400}}},
    };
    for (const Column& c : columns) {
        SCOPED_TRACE(c.name);
        d.clearScreen();
        c.draw(d);
        for (const auto& [x, y] : c.seeds) expectLikeReference(x, y, 15);
    }
}

TEST_F(FloodFillTest, NothingPainted) {
    d.drawLine(0, 0, 639, 479, 6);
    d.fillBox(0, 75, 639, 75, 6);
    const Pixels before = d.screen().pixels;
    d.floodFill(100.4f, 75.4f, 6);  // seed on the line: already the border
    EXPECT_EQ(d.screen().pixels, before);
    EXPECT_EQ(d.screen().graphicsX, 100);
    EXPECT_EQ(d.screen().graphicsY, 75);
    const std::pair<float, float> outside[] = {{-1, 5}, {640, 0}, {5, -1}, {5, 480}, {-3000, 9000}};
    for (auto [x, y] : outside) {
        d.floodFill(x, y, 3);
        EXPECT_EQ(d.screen().pixels, before);
        EXPECT_EQ(d.screen().graphicsX, static_cast<int>(x));
        EXPECT_EQ(d.screen().graphicsY, static_cast<int>(y));
    }
}

TEST_F(FloodFillTest, PaintColours) {
    d.setTextColour(12);
    d.floodFill(0, 0, -1);  // -1: the text colour
    EXPECT_EQ(d.readPixel(639, 479), 12);
    d.floodFill(0, 0, 16 + 256);  // the colour rule: 16 paints 15
    EXPECT_EQ(d.readPixel(639, 479), 15);
}

TEST_F(FloodFillTest, OtherBorderStopsAtBorderAndPaint) {
    // Not used by the show: a border other than the paint must still end.
    d.drawEllipse(300, 200, 40, 4);
    d.floodFill(300, 200, 2, 4);
    EXPECT_EQ(d.readPixel(300, 200), 2);
    EXPECT_EQ(d.readPixel(300, 160), 4);
    EXPECT_EQ(d.readPixel(300, 100), 0);
}

// Row 0 open, row 1 cut into 320 one-pixel runs: searching below the seed
// run queues all 320 at once, the most the list ever holds for this picture.
void drawComb(Device& d) {
    for (int x = 1; x < kScreenWidth; x += 2) d.setPixel(static_cast<float>(x), 1, 5);
    d.fillBox(0, 2, 639, 2, 5);  // closes the teeth
}

TEST(FloodFillWorkSpace, ExactlyEnoughAndOneRunShort) {
    HeadlessPlatform p;
    Device enough(p, DeviceOptions{320});
    enough.setMode();
    drawComb(enough);
    EXPECT_NO_THROW(enough.floodFill(10, 0, 5));
    for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(enough.readPixel(static_cast<float>(x), 1), 5);

    Device shortOne(p, DeviceOptions{319});
    shortOne.setMode();
    drawComb(shortOne);
    try {
        shortOne.floodFill(10, 0, 5);
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Out of memory");
    }
}

TEST(FloodFillWorkSpace, DefaultHoldsTheWorstScreens) {
    // Every other column a border from row 1 down: 320 runs in each of 479
    // rows; and a fine grid of pockets. Both must fit the default work space.
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    for (int x = 1; x < kScreenWidth; x += 2) d.drawLine(static_cast<float>(x), 1, static_cast<float>(x), 479, 9);
    d.floodFill(0, 479, 9);
    for (auto v : d.screen().pixels) ASSERT_EQ(v, 9);

    d.clearScreen();
    for (int y = 1; y < kScreenHeight; y += 2)
        for (int x = 1; x < kScreenWidth; x += 2) d.setPixel(static_cast<float>(x), static_cast<float>(y), 9);
    d.floodFill(320, 240, 9);
    for (auto v : d.screen().pixels) ASSERT_EQ(v, 9);
}

}  // namespace
}  // namespace vt
