/*
 * Checks the screen half of a Device: its start state, palette, argument limits, text cells, line
 * breaks, scrolling and the opening of the display. Most tests use the fixture's device d, act on
 * it, then read pixels, cursor and palette back through d.screen(). expectCell compares a printed
 * character with the font table pixel by pixel, so the text tests rest on the glyph test. Drawing
 * needs the mode set first, so the test of that rule builds its own Device.
 */
#include <functional>
#include <string>

#include "device/font.h"
#include "tests/device_fixture.h"

namespace vt {
namespace {

using testing::DeviceTest;
using testing::fatalMessage;

using ScreenTest = DeviceTest;

TEST_F(ScreenTest, SetModeGivesTheDocumentedStartState) {
    // Pixels, text colour, palette and cursor are all moved off their start values first, so a
    // setMode that left one alone would fail below.
    d.setPixel(5, 5, 3);
    d.setTextColour(2);
    d.setPaletteEntry(1, 0x3F);
    d.locate(7, 9);
    d.setMode();
    const Screen& s = d.screen();
    EXPECT_EQ(countAttribute(0), kPixelCount);
    EXPECT_EQ(s.palette, defaultPalette());
    EXPECT_EQ(s.textColour, 15);
    EXPECT_EQ(s.cursorRow, 1);
    EXPECT_EQ(s.cursorColumn, 1);
    EXPECT_EQ(s.graphicsX, 320);
    EXPECT_EQ(s.graphicsY, 240);
    // Entry 6 has green at 21, not 42, so a palette computed from the attribute's bits alone would
    // get it wrong.
    EXPECT_EQ(defaultPalette()[6], (Rgb6{42, 21, 0}));
    EXPECT_EQ(defaultPalette()[9], (Rgb6{21, 21, 63}));
}

TEST_F(ScreenTest, PaletteEntries) {
    d.setPixel(1, 1, 15);
    // Red is the lowest byte: 0x28 is 40, 0x32 is green 50 and 0x3F is blue 63.
    d.setPaletteEntry(15, 0x3F3228);
    EXPECT_EQ(d.screen().palette[15], (Rgb6{40, 50, 63}));
    EXPECT_EQ(d.screen().at(1, 1), 15) << "a palette change recolours, it never changes pixels";
    const Rgb6 before = d.screen().palette[5];
    // A colour of -1 leaves the entry as it is; -2 is already an error, as the next test shows.
    d.setPaletteEntry(5, -1);
    EXPECT_EQ(d.screen().palette[5], before);
    d.clearScreen();
    EXPECT_EQ(d.screen().palette[15], (Rgb6{40, 50, 63})) << "clearScreen keeps the palette";
    d.resetPalette();
    EXPECT_EQ(d.screen().palette, defaultPalette());
}

TEST_F(ScreenTest, OutOfRangeArgumentsAreFatal) {
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // A channel has six bits, so 0x40, 0x4000 and 0x400000 each set the first bit too high in red,
    // green and blue. Rows run from 1 to 30 and columns from 1 to 80.
    const Case cases[] = {
        {"attribute 16", [&] { d.setPaletteEntry(16, 0); }},
        {"attribute -1", [&] { d.setPaletteEntry(-1, 0); }},
        {"red 64", [&] { d.setPaletteEntry(1, 0x40); }},
        {"blue 64", [&] { d.setPaletteEntry(1, 0x400000); }},
        {"bit 6 of green", [&] { d.setPaletteEntry(1, 0x4000); }},
        {"a high byte", [&] { d.setPaletteEntry(1, 0x01000000); }},
        {"colour -2", [&] { d.setPaletteEntry(1, -2); }},
        {"text colour 16", [&] { d.setTextColour(16); }},
        {"text colour -1", [&] { d.setTextColour(-1); }},
        {"row 0", [&] { d.locate(0, 1); }},
        {"row 31", [&] { d.locate(31, 1); }},
        {"column 0", [&] { d.locate(1, 0); }},
        {"column 81", [&] { d.locate(1, 81); }},
    };
    for (const auto& c : cases) EXPECT_EQ(fatalMessage(c.call), kIllegalFunctionCall) << c.what;
    // The largest accepted values give an empty message, so the limits are not too tight either.
    EXPECT_EQ(fatalMessage([&] { d.setPaletteEntry(15, 0x3F3F3F); }), "");
    EXPECT_EQ(fatalMessage([&] { d.locate(30, 80); }), "");
}

// The glyph of `code` as it should appear in cell (row, column) in `colour`.
void expectCell(const Screen& s, int row, int column, unsigned char code, int colour) {
    // The table begins at kFirstGlyph, so a smaller code would index before its start.
    const auto& glyph = kGlyphs[code - kFirstGlyph];
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 8; ++i) {
            // Cells are 8 by 16 pixels, counted from 1, and bit 7 is the leftmost pixel: cell (3,
            // 5) starts at x 32, y 32. Unset bits must be attribute 0.
            const int want = (glyph[j] & (0x80 >> i)) ? colour : 0;
            // A failed ASSERT leaves only this helper, so a wrong cell reports one pixel and the
            // calling test goes on.
            ASSERT_EQ(s.at((column - 1) * 8 + i, (row - 1) * 16 + j), want)
                << "cell " << row << "," << column << " pixel " << i << "," << j;
        }
}

TEST_F(ScreenTest, GlyphsComeFromTheConsoleFont) {
    // A few shapes every code page 437 font has: a blank space, a full-height
    // bar, and letters that differ.
    EXPECT_EQ(kGlyphs[' ' - kFirstGlyph], (std::array<std::uint8_t, 16>{}));
    int barRows = 0;
    for (auto row : kGlyphs['|' - kFirstGlyph]) barRows += row != 0;
    EXPECT_GE(barRows, 10);
    EXPECT_NE(kGlyphs['O' - kFirstGlyph], kGlyphs['Q' - kFirstGlyph]);
    for (int c = '!'; c <= '~'; ++c) {
        int set = 0;
        for (auto row : kGlyphs[c - kFirstGlyph]) set += row != 0;
        EXPECT_GT(set, 0) << "glyph " << c << " is empty";
    }
}

TEST_F(ScreenTest, PrintReplacesWholeCellsInTheTextColour) {
    // On a screen full of 9, the zeros expectCell wants around the strokes prove that the cell's
    // background is overwritten too.
    d.fillBox(0, 0, 639, 479, 9);
    d.setTextColour(4);
    d.locate(3, 5);
    d.printText("Ab", false);
    expectCell(d.screen(), 3, 5, 'A', 4);
    expectCell(d.screen(), 3, 6, 'b', 4);
    EXPECT_EQ(d.screen().at(8 * 6, 32), 9) << "the next cell is untouched";
    EXPECT_EQ(d.screen().cursorRow, 3);
    EXPECT_EQ(d.screen().cursorColumn, 7);
}

TEST_F(ScreenTest, BannerLengthLineLeavesCursorOnNextRowWithoutScrolling) {
    // From column 10, 65 characters end in column 74. The T in row 1 would move if the line break
    // scrolled.
    const std::string text(65, 'x');
    d.locate(1, 1);
    d.printText("T", false);
    d.locate(28, 10);
    d.printText(text, true);
    EXPECT_EQ(d.screen().cursorRow, 29);
    EXPECT_EQ(d.screen().cursorColumn, 1);
    expectCell(d.screen(), 1, 1, 'T', 15);
    expectCell(d.screen(), 28, 10, 'x', 15);
    expectCell(d.screen(), 28, 74, 'x', 15);
    expectCell(d.screen(), 28, 75, ' ', 15);
}

TEST_F(ScreenTest, LineBreakBelowRow29ScrollsRows1To29Only) {
    d.locate(1, 1);
    d.printText("Q", false);
    d.locate(2, 1);
    d.printText("R", false);
    d.locate(30, 1);
    d.printText("Z", false);
    // The break would lead to row 30, so rows 1 to 29 move up instead, row 29 is blanked and the
    // cursor stays there.
    d.locate(29, 1);
    d.printText("A", true);
    expectCell(d.screen(), 28, 1, 'A', 15);
    expectCell(d.screen(), 29, 1, ' ', 15);
    expectCell(d.screen(), 1, 1, 'R', 15);  // row 2 moved up; row 1's Q is gone
    expectCell(d.screen(), 30, 1, 'Z', 15);  // row 30 never scrolls
    EXPECT_EQ(d.screen().cursorRow, 29);
    EXPECT_EQ(d.screen().cursorColumn, 1);
}

TEST_F(ScreenTest, PrintingInRow30ThenBreakingScrollsAndLandsOnRow29) {
    d.locate(30, 1);
    d.printText("Z", true);
    EXPECT_EQ(d.screen().cursorRow, 29);
    expectCell(d.screen(), 30, 1, 'Z', 15);
}

TEST_F(ScreenTest, PendingWrapAtColumn81) {
    struct Case {
        int length;
        bool newline;
        int row, column;
    };
    // Column 81 is a state only printing reaches; locate refuses it.
    const Case cases[] = {
        {80, false, 5, 81},  // written up to column 80: wrap pending
        {80, true, 6, 1},    // one line break, not two
        {81, false, 6, 2},   // the 81st character wraps first
        {0, true, 6, 1},     // an empty text only breaks the line
        {0, false, 5, 1},
    };
    for (const auto& c : cases) {
        d.clearScreen();
        d.locate(5, 1);
        d.printText(std::string(static_cast<std::size_t>(c.length), 'w'), c.newline);
        EXPECT_EQ(d.screen().cursorRow, c.row) << c.length << " " << c.newline;
        EXPECT_EQ(d.screen().cursorColumn, c.column) << c.length << " " << c.newline;
    }
    d.clearScreen();
    d.locate(5, 1);
    d.printText(std::string(81, 'w'), false);
    expectCell(d.screen(), 6, 1, 'w', 15);
    expectCell(d.screen(), 6, 2, ' ', 15);
}

TEST_F(ScreenTest, ClearScreenResetsPixelsCursorAndGraphicsPosition) {
    d.setTextColour(3);
    d.fillBox(0, 0, 100, 100, 5);
    d.locate(10, 10);
    d.clearScreen();
    EXPECT_EQ(countAttribute(0), kPixelCount);
    EXPECT_EQ(d.screen().cursorRow, 1);
    EXPECT_EQ(d.screen().cursorColumn, 1);
    EXPECT_EQ(d.screen().graphicsX, 320);
    EXPECT_EQ(d.screen().graphicsY, 240);
    // Unlike setMode, clearScreen keeps the text colour.
    EXPECT_EQ(d.screen().textColour, 3);
}

TEST(ScreenWithoutMode, OperationsNeedTheModeSet) {
    HeadlessPlatform p;
    Device d(p);
    EXPECT_EQ(fatalMessage([&] { d.setPixel(1, 1, 1); }), kIllegalFunctionCall);
    EXPECT_EQ(fatalMessage([&] { d.printText("x", false); }), kIllegalFunctionCall);
    // The refused calls must not open the display as a side effect.
    EXPECT_FALSE(p.displayOpen());
    d.setMode();
    EXPECT_TRUE(p.displayOpen());
    d.closeScreen();
    EXPECT_FALSE(p.displayOpen());
}

TEST(ColourConversion, SixBitChannelsToEightBit) {
    // The values fit v * 4 + v / 16 in whole numbers: 32 gives 128 + 2 = 130, and 63 reaches 255,
    // where v * 4 alone would stop at 252.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (auto [v6, v8] : cases) EXPECT_EQ(to8Bit(static_cast<std::uint8_t>(v6)), v8) << v6;
}

}  // namespace
}  // namespace vt
