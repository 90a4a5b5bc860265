#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "output/png_writer.h"
#include "scenes/middle/saucer.h"
#include "show/show.h"
#include "show/zoom_images.h"
#include "show_fixture.h"

namespace vt {
namespace {

using testing::WatchedPlatform;

class ZoomTest : public ::testing::Test {
protected:
    ZoomTest() : d(p), s(std::make_unique<ShowState>()) {
        allocateZoomStores(*s);
        d.setMode();
    }
    WatchedPlatform p;
    Device d;
    std::unique_ptr<ShowState> s;
};

class ZoomSeedTest : public ZoomTest, public ::testing::WithParamInterface<double> {};

TEST_P(ZoomSeedTest, EightSquareSizesAndTheSaucerWhateverTheSeed) {
    d.seedRandom(GetParam());
    prepareZoomImages(d, *s);
    const int sizes[9] = {0, 201, 135, 91, 61, 41, 29, 21, 15};
    for (std::size_t k = 1; k <= 8; ++k) {
        const BlockPicture pic = unpackBlock(s->zoomImage[k]);
        EXPECT_EQ(pic.width, sizes[k]) << "zoomImage" << k;
        EXPECT_EQ(pic.height, sizes[k]) << "zoomImage" << k;
    }
    const BlockPicture saucer = unpackBlock(s->saucerImage);
    EXPECT_EQ(saucer.width, 25);
    EXPECT_EQ(saucer.height, 20);
    // The disc picture is drawn in attributes up to 15 and is not empty.
    const BlockPicture disc = unpackBlock(s->zoomImage[1]);
    int lit = 0;
    for (auto a : disc.attributes) lit += a != 0;
    EXPECT_GT(lit, 201 * 201 / 2);
    // The screen is left cleared, the cursor home.
    for (auto px : d.screen().pixels) ASSERT_EQ(px, 0);
    EXPECT_EQ(d.screen().cursorRow, 1);
    EXPECT_EQ(d.screen().cursorColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoomSeedTest, ::testing::Values(0.0, 1.0, 43200.0, 86399.99),
                         [](const auto& p) {
                             char digits[32];
                             std::string n(digits, std::to_chars(digits, digits + sizeof digits, p.param).ptr);
                             std::replace(n.begin(), n.end(), '.', '_');
                             return "Seed" + n;
                         });

// Pixel (x, y) of a test pattern: no two neighbours alike.
int pattern(int x, int y) { return (x * 7 + y * 3) % 16; }

// Where a pixel of the shrunk picture (offset j from the left or top edge)
// comes from: of every three, the first is deleted; the last one left is the
// column or row just beyond the old edge.
int sourceOffset(int j, int width) {
    const int kept = width - (width + 2) / 3;
    return j < kept ? (j / 2) * 3 + 1 + j % 2 : width;
}

TEST_F(ZoomTest, ShrinkDeletesEveryThirdColumnThenRowIn67StepsEach) {
    for (int y = 100; y <= 301; ++y)
        for (int x = 100; x <= 301; ++x) d.setPixel(static_cast<float>(x), static_cast<float>(y), pattern(x, y));
    // Each step ends with a key poll; the put before it leaves the graphics
    // position at the column or row just deleted.
    std::vector<std::pair<int, int>> steps;
    p.onTouch = [&] { steps.emplace_back(d.screen().graphicsX, d.screen().graphicsY); };
    float left = 100, right = 300, top = 100, bottom = 300;
    shrinkImage(d, left, right, top, bottom);
    EXPECT_EQ(right, 234.0f);
    EXPECT_EQ(bottom, 234.0f);
    EXPECT_EQ(left, 100.0f);
    EXPECT_EQ(top, 100.0f);
    ASSERT_EQ(steps.size(), 134u);
    for (int i = 0; i < 67; ++i) {
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], std::pair(100 + 2 * i, 100)) << "column step " << i;
        EXPECT_EQ(steps[static_cast<std::size_t>(67 + i)], std::pair(100, 100 + 2 * i)) << "row step " << i;
    }
    for (int j = 0; j <= 134; ++j) {
        for (int i = 0; i <= 134; ++i) {
            // Row 301 came in unshifted: the column pass moves rows 100..300 only.
            const int column = j == 134 ? i : sourceOffset(i, 201);
            const int want = pattern(100 + column, 100 + sourceOffset(j, 201));
            ASSERT_EQ(d.screen().at(100 + i, 100 + j), want) << "at offset " << i << ", " << j;
        }
    }
}

TEST_F(ZoomTest, SuccessiveShrinksTakeTheirStepsAndEdges) {
    struct Step {
        std::size_t steps;
        float edge;
    };
    const Step want[7] = {{67, 234}, {45, 190}, {30, 160}, {20, 140}, {14, 128}, {10, 120}, {7, 114}};
    std::size_t polls = 0;
    p.onTouch = [&] { ++polls; };
    float left = 100, right = 300, top = 100, bottom = 300;
    for (const Step& w : want) {
        polls = 0;
        shrinkImage(d, left, right, top, bottom);
        EXPECT_EQ(polls, 2 * w.steps);
        EXPECT_EQ(right, w.edge);
        EXPECT_EQ(bottom, w.edge);
    }
}

struct SmoothCase {
    int centre, right, below, sum, want;
};

void PrintTo(const SmoothCase& c, std::ostream* os) {
    *os << "centre " << c.centre << ", right " << c.right << ", below " << c.below << ": " << c.want;
}

class SmoothTest : public ZoomTest, public ::testing::WithParamInterface<SmoothCase> {};

// The centre counts twice; the left and upper neighbours are read already
// smoothed (here 0), so the sum is 2 * centre + right + below.
TEST_P(SmoothTest, AveragesOverSixWithTiesToEven) {
    const SmoothCase c = GetParam();
    ASSERT_EQ(2 * c.centre + c.right + c.below, c.sum);
    d.setPixel(200, 200, c.centre);
    d.setPixel(201, 200, c.right);
    d.setPixel(200, 201, c.below);
    std::size_t polls = 0;
    p.onTouch = [&] { ++polls; };
    smoothZoomSquare(d);
    EXPECT_EQ(d.readPixel(200, 200), c.want);
    EXPECT_EQ(polls, 201u * 201u);
}

INSTANTIATE_TEST_SUITE_P(Sums, SmoothTest,
                         ::testing::Values(SmoothCase{0, 3, 0, 3, 0}, SmoothCase{3, 3, 0, 9, 2},
                                           SmoothCase{3, 9, 0, 15, 2}, SmoothCase{3, 15, 0, 21, 4},
                                           SmoothCase{3, 15, 6, 27, 4}),
                         [](const auto& param) { return "Sum" + std::to_string(param.param.sum); });

TEST_F(ZoomTest, EscapeEndsThePreparationOtherKeysAreDropped) {
    p.addKey(0.0, "a");
    p.addKey(0.0, KeyText{'\0', 'P'});
    prepareZoomImages(d, *s);
    EXPECT_EQ(p.pendingKeys(), 0u);
    EXPECT_TRUE(p.displayOpen());

    // Escape at a poll of each kind: first dots, smoothing, second dots, shrink.
    for (std::size_t at : {1u, 1001u, 30000u, 41402u, 42500u}) {
        WatchedPlatform q;
        Device e(q);
        auto t = std::make_unique<ShowState>();
        allocateZoomStores(*t);
        e.setMode();
        std::size_t polls = 0;
        q.onTouch = [&] {
            if (++polls == at) q.pressNow(testing::escapeKey());
        };
        EXPECT_THROW(prepareZoomImages(e, *t), ProgramEnd) << "poll " << at;
        EXPECT_EQ(polls, at);
        EXPECT_FALSE(q.displayOpen());
    }
}

TEST(Saucer, SizeFiveStaysInsideItsEraseBoxWithDomeDiscBandAndRim) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    const std::uint32_t before = d.randomState();
    drawSaucer(d, 300, 240, 5);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (d.screen().at(x, y) != 0) {
                ASSERT_TRUE(x >= 288 && x <= 312 && y >= 228 && y <= 247) << x << ", " << y;
            }
    // One random draw per light, 25 of them, each attribute 1..15.
    Device ref(p);
    ref.setRandomState(before);
    for (int i = 0; i < 25; ++i) ref.random();
    EXPECT_EQ(d.randomState(), ref.randomState());
    for (int x = 288; x <= 312; ++x) {
        EXPECT_GE(d.readPixel(static_cast<float>(x), 240), 1);
        EXPECT_LE(d.readPixel(static_cast<float>(x), 240), 15);
    }
    EXPECT_EQ(d.readPixel(300, 231), 15);  // the top of the dome
    EXPECT_EQ(d.readPixel(300, 239), 0);   // the black band
    EXPECT_EQ(d.readPixel(300, 238), 12);  // the red disc
    EXPECT_EQ(d.readPixel(300, 236), 9);   // the blue rim
    EXPECT_EQ(d.readPixel(288, 240 - 1), 9);
}

// The saucer picture is the saucer the scenes draw, captured at size 5.
TEST_F(ZoomTest, SaucerImageIsTheDrawnSaucer) {
    d.seedRandom(7.0);
    std::uint32_t stateBeforeSaucer = 0;
    std::size_t polls = 0;
    // The saucer is drawn right after the last poll of the last shrink.
    p.onTouch = [&] {
        if (++polls == 42787) stateBeforeSaucer = d.randomState();
    };
    prepareZoomImages(d, *s);
    ASSERT_EQ(polls, 42787u);

    HeadlessPlatform rp;
    Device ref(rp);
    ref.setMode();
    ref.setRandomState(stateBeforeSaucer);
    drawSaucer(ref, 200, 200, 5);
    const BlockPicture pic = unpackBlock(s->saucerImage);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 25; ++x)
            ASSERT_EQ(pic.attributes[static_cast<std::size_t>(y * 25 + x)], ref.screen().at(188 + x, 188 + y))
                << x << ", " << y;
}

}  // namespace
}  // namespace vt
