/*
 * Checks the device's drawing calls by drawing on a new headless screen and reading back its
 * pixels and its graphics position. The fixture sets the mode before a test body runs, so the
 * screen's state comes from that test's own calls, and tests that draw several times clear it in
 * between. Pixel sets are compared whole, which catches stray pixels as well as missing ones. The
 * graphics position is state shared between calls: drawing moves it, even off screen, and
 * drawLineTo starts from it.
 */
#include "tests/device_fixture.h"

namespace vt {
namespace {

using testing::DeviceTest;
using testing::Points;

using DrawTest = DeviceTest;

TEST(CoordinateRounding, NearestWithTiesToEven) {
    const std::pair<float, int> cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2},    {-0.5f, 0},   {-1.5f, -2},
                                           {10.5f, 10}, {3.5f, 4},   {-0.4f, 0},   {2.49f, 2},   {639.6f, 640},
                                           {1e9f, 32767}, {-1e9f, -32768}, {32766.5f, 32766},
                                           {-32768.5f, -32768}, {-32767.5f, -32768},
                                           // Past 16 bits: clamped.
                                           {32767.5f, 32767}, {-32769.5f, -32768}};
    for (auto [v, want] : cases) EXPECT_EQ(roundCoordinate(v), want) << v;
}

TEST_F(DrawTest, SetPixelRoundsAndMovesTheGraphicsPosition) {
    d.setPixel(10.5f, 3.5f, 4);
    EXPECT_EQ(d.screen().at(10, 4), 4);
    d.setPixel(-0.4f, 0, 4);
    EXPECT_EQ(d.screen().at(0, 0), 4);
    // 640 is one past the last column: nothing is lit, yet the position still moves there.
    d.setPixel(640, 0, 4);
    EXPECT_EQ(litPixels(), (Points{{10, 4}, {0, 0}}));
    EXPECT_EQ(d.screen().graphicsX, 640);
    EXPECT_EQ(d.screen().graphicsY, 0);
}

TEST_F(DrawTest, ColourRule) {
    struct Case {
        int colour, want;
    };
    // These values fit taking the low eight bits, then capping at 15: 257 gives 1, 256 gives 0,
    // and -1 becomes 255 and so 15.
    const Case cases[] = {{0, 0}, {7, 7}, {15, 15}, {16, 15}, {255, 15}, {256, 0}, {257, 1}, {-1, 15}, {-256, 0}};
    for (const auto& c : cases) {
        // A known 9 goes down first, so a wanted 0 proves that the pixel was written and not just
        // left blank.
        d.setPixel(1, 1, 9);
        d.setPixel(1, 1, c.colour);
        EXPECT_EQ(d.screen().at(1, 1), c.want) << "setPixel colour " << c.colour;
    }
    d.setTextColour(7);
    d.drawLine(0, 5, 3, 5, -1);
    EXPECT_EQ(d.screen().at(2, 5), 7) << "-1 is the text colour for lines";
    d.fillBox(0, 6, 3, 6, -1);
    EXPECT_EQ(d.screen().at(2, 6), 7) << "-1 is the text colour for boxes";
    d.drawLine(0, 7, 3, 7, 16);
    EXPECT_EQ(d.screen().at(2, 7), 15);
    d.setPixel(4, 4);
    EXPECT_EQ(d.screen().at(4, 4), 7) << "setPixel without a colour uses the text colour";
}

TEST_F(DrawTest, ReadPixel) {
    d.setPixel(5, 6, 12);
    EXPECT_EQ(d.readPixel(5, 6), 12);
    EXPECT_EQ(d.readPixel(-1, 5), -1);
    EXPECT_EQ(d.readPixel(640, 5), -1);
    EXPECT_EQ(d.readPixel(5, 480), -1);
    // These round to 639 and 479, the last pixel on the screen, so the answer is its attribute 0
    // and not the -1 of a point outside.
    EXPECT_EQ(d.readPixel(639.4f, 479.4f), 0);
    d.setPixel(100, 100, 1);
    (void)d.readPixel(3, 3);
    EXPECT_EQ(d.screen().graphicsX, 100) << "readPixel leaves the graphics position";
}

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;
    Points want;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of LineCase.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name << ": (" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
}

class LineTest : public DeviceTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, PlotsExactlyThesePixels) {
    const auto& c = GetParam();
    d.drawLine(c.x1, c.y1, c.x2, c.y2, 5);
    EXPECT_EQ(litPixels(), c.want);
    // The position is the rounded second point as given, not where clipping cut the line: the case
    // ending at (645, 485) leaves it there, though its last pixel is (639, 479).
    EXPECT_EQ(d.screen().graphicsX, roundCoordinate(c.x2));
    EXPECT_EQ(d.screen().graphicsY, roundCoordinate(c.y2));
    // An unclipped segment gives the same pixels either way round.
    if (c.want.size() && c.x1 >= 0 && c.x2 >= 0 && c.x1 < 640 && c.x2 < 640 && c.y1 >= 0 && c.y2 >= 0 &&
        c.y1 < 480 && c.y2 < 480) {
        // Without clearing, pixels left from the first pass would hide any that the reversed line
        // misses.
        d.clearScreen();
        d.drawLine(c.x2, c.y2, c.x1, c.y1, 5);
        EXPECT_EQ(litPixels(), c.want) << "reversed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"point", 3, 3, 3, 3, {{3, 3}}},
        LineCase{"shallow, early minor step", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        LineCase{"steep", 0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        LineCase{"shallow 8 by 2",
                 0, 0, 8, 2,
                 {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}}},
        LineCase{"45 degrees upwards", 2, 5, 5, 2, {{2, 5}, {3, 4}, {4, 3}, {5, 2}}},
        LineCase{"horizontal", 7, 9, 3, 9, {{3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}}},
        LineCase{"vertical", 4, 8, 4, 5, {{4, 5}, {4, 6}, {4, 7}, {4, 8}}},
        LineCase{"rounded end points", 0.5f, 0.5f, 2.5f, 0.4f, {{0, 0}, {1, 0}, {2, 0}}},
        LineCase{"clipped at the left edge",
                 -10, 0, 10, 10,
                 {{0, 5}, {1, 6}, {2, 6}, {3, 7}, {4, 7}, {5, 8}, {6, 8}, {7, 9}, {8, 9}, {9, 10}, {10, 10}}},
        LineCase{"clipped at the right and bottom", 637, 477, 645, 485, {{637, 477}, {638, 478}, {639, 479}}},
        LineCase{"wholly outside", -10, -10, -1, 400, {}},
        LineCase{"outside on the far side", 700, 10, 900, 300, {}}),
    [](const auto& p) {
        std::string n = p.param.name;
        // Test names can't hold spaces or commas, so these become underscores; case names must
        // still differ afterwards.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(DrawTest, ClippingRoundsHalfAwayFromZero) {
    // From (-1, 0) to (1, 5): the left-edge crossing is y = 0 + 5*1/2 = 2.5 -> 3.
    d.drawLine(-1, 0, 1, 5, 5);
    EXPECT_EQ(d.screen().at(0, 3), 5);
    EXPECT_EQ(d.screen().at(0, 2), 0);
    // Mirrored upwards: from (-1, 5) to (1, 0) the crossing is 5 - 2.5 -> 2.5 rounded
    // away from zero as an offset of -2.5 -> -3, so y = 2.
    d.clearScreen();
    d.drawLine(-1, 5, 1, 0, 5);
    EXPECT_EQ(d.screen().at(0, 2), 5);
    EXPECT_EQ(d.screen().at(0, 3), 0);
}

TEST_F(DrawTest, LineToContinuesFromTheGraphicsPosition) {
    d.setTextColour(6);
    d.setPixel(5, 5);
    d.drawLineTo(9, 5, 2);
    EXPECT_EQ(litPixels(), (Points{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}));
    // The starting pixel is drawn again: it had text colour 6 and now has the line's 2.
    EXPECT_EQ(d.screen().at(5, 5), 2);
    // A line wholly off screen still moves the position to its second point.
    d.drawLine(-50, -50, -20, -30, 1);
    d.drawLineTo(0, -30, 1);
    // Starts at (0, -30), where the line before ended unseen, so column 0 is lit from row 0 to row
    // 3.
    d.drawLineTo(0, 3, 1);
    EXPECT_EQ(d.screen().at(0, 0), 1);
    EXPECT_EQ(d.screen().at(0, 3), 1);
}

TEST_F(DrawTest, FillBox) {
    d.fillBox(0, 0, 640, 480, 1);
    EXPECT_EQ(countAttribute(1), kPixelCount);
    d.clearScreen();
    // One box beyond each side of the screen: clamping their corners without first rejecting them
    // would leave strips along the edges.
    d.fillBox(700, 10, 800, 20, 1);
    d.fillBox(-50, 10, -5, 20, 1);
    d.fillBox(10, -50, 20, -1, 1);
    d.fillBox(10, 480, 20, 500, 1);
    EXPECT_TRUE(litPixels().empty());
    d.fillBox(5, 4, 3, 2, 7);  // corners in any order
    EXPECT_EQ(litPixels(), (Points{{3, 2}, {4, 2}, {5, 2}, {3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4}, {5, 4}}));
    // The position is the second corner as passed, (3, 2), whichever way round the corners come.
    EXPECT_EQ(d.screen().graphicsX, 3);
    EXPECT_EQ(d.screen().graphicsY, 2);
    d.clearScreen();
    d.fillBox(-5, 470, 2, 490, 3);  // clamped into the screen
    // Columns 0 to 2 and rows 470 to 479 remain.
    EXPECT_EQ(countAttribute(3), 3 * 10);
    EXPECT_EQ(d.screen().at(0, 479), 3);
    EXPECT_EQ(d.screen().at(2, 470), 3);
}

}  // namespace
}  // namespace vt
