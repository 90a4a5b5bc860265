#include <gtest/gtest.h>

#include <cstring>

#include "show/credits.h"
#include "show_fixture.h"

namespace vt {
namespace {

TEST(CreditLine, FitsOneRowInPlainCharacters) {
    const std::size_t n = std::strlen(kCreditLine);
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, 80u);
    for (const char* c = kCreditLine; *c; ++c) {
        EXPECT_GE(static_cast<unsigned char>(*c), 32);
        EXPECT_LE(static_cast<unsigned char>(*c), 126);
    }
}

// The page prints over the picture in attribute 4 and takes exactly one key.
TEST(Credits, PrintsOverThePictureAndTakesOneKey) {
    struct Case {
        KeyText key;
        const char* name;
    };
    for (const Case& c : {Case{"?", "?"}, Case{testing::escapeKey(), "Escape"}, Case{KeyText{'\0', 'H'}, "Up"}}) {
        HeadlessPlatform p;
        Device d(p);
        d.setMode();
        d.fillBox(0, 0, 639, 479, 9);
        p.addKey(1.0, c.key);
        p.addKey(1.0, "n");  // queued right behind it
        showCredits(d);  // Escape here does not end the program
        const Screen& s = d.screen();
        EXPECT_TRUE(s.open) << c.name;
        EXPECT_TRUE(testing::showsText(s, 1, 1, kCreditLine, 4)) << c.name;
        EXPECT_EQ(s.textColour, 4);
        EXPECT_EQ(s.cursorRow, 2);
        EXPECT_EQ(s.cursorColumn, 1);
        // Nothing else changed: the rest of row 1 and every other row keep the picture.
        const int end = static_cast<int>(std::strlen(kCreditLine)) * kCellWidth;
        int untouched = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = (y < kCellHeight ? end : 0); x < kScreenWidth; ++x) untouched += s.at(x, y) == 9;
        EXPECT_EQ(untouched, kPixelCount - end * kCellHeight) << c.name;
        // The key after the one that closed the page is still there.
        EXPECT_EQ(d.pollKey(), "n") << c.name;
    }
}

}  // namespace
}  // namespace vt
