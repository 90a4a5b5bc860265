// Keyboard layouts whose letters the display lacks: under an X server with
// that layout, every such key still ends the title scene, as the key that
// typed it (0 and the scan code of its position).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/window_fixture.h"

namespace vt::wtest {
namespace {

struct LayoutCase {
    const char* name;
    const char* layout;          // as setxkbmap takes it
    std::vector<std::string> keys;  // as xdotool presses them: the layout's keysyms
    std::vector<std::string> ends;  // the key of each title scene's end, in hex
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class KeyboardLayout : public WindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(KeyboardLayout, EveryKeyEndsTheTitle) {
    const auto& c = GetParam();
    startServer(800, 600);
    const auto setxkbmap = xtest::findProgram("setxkbmap");
    if (!setxkbmap) GTEST_SKIP() << "setxkbmap is not installed (Debian package x11-xkb-utils)";
    // Before the window opens: SDL reads the layout as it starts.
    Child layout({*setxkbmap, c.layout}, server->env());
    ASSERT_EQ(layout.wait(kSoon), 0) << layout.errors();
    ASSERT_NO_FATAL_FAILURE(startProbe({"titles"}));
    focus();
    std::vector<std::string> press{"key", "--delay", "60"};
    press.insert(press.end(), c.keys.begin(), c.keys.end());
    xdotool(press);
    std::vector<std::string> ends;
    while (ends.size() < c.ends.size()) {
        const auto line = child->readLine(kSoon);
        if (!line) break;
        const std::string prefix = "title ended by ";
        if (line->rfind(prefix, 0) == 0 && line->size() > prefix.size()) ends.push_back(line->substr(prefix.size()));
    }
    EXPECT_EQ(ends, c.ends);
    server->requestClose(window);
    expectEndsWith(0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardLayout,
    ::testing::Values(
        // Lithuanian: the digit row types ą č ę ė į š ų ū „ “, and ž beside it;
        // the key left of 1 types ` as on a US keyboard.
        LayoutCase{"Lithuanian",
                   "lt",
                   {"aogonek", "ccaron", "eogonek", "eabovedot", "iogonek", "scaron", "uogonek", "umacron",
                    "doublelowquotemark", "leftdoublequotemark", "minus", "zcaron", "grave"},
                   {"00 02", "00 03", "00 04", "00 05", "00 06", "00 07", "00 08", "00 09", "00 0a", "00 0b", "2d",
                    "00 0d", "60"}},
        // Czech: ě š č ř ž ý are not on the display, á í é are; the key left
        // of Backspace is a dead acute, which the next key completes once
        // (pressed by its keycode, 21: xdotool would take the dead acute
        // that the 9 key has with Shift and AltGr).
        LayoutCase{"Czech",
                   "cz",
                   {"plus", "ecaron", "scaron", "ccaron", "rcaron", "zcaron", "yacute", "aacute", "iacute", "eacute",
                    "equal", "21", "e", "semicolon"},
                   {"2b", "00 03", "00 04", "00 05", "00 06", "00 07", "00 08", "a0", "a1", "82", "3d", "82", "3b"}},
        // Polish: the letters come with AltGr; only ó is on the display.
        LayoutCase{"Polish",
                   "pl",
                   {"ISO_Level3_Shift+a", "ISO_Level3_Shift+c", "ISO_Level3_Shift+e", "ISO_Level3_Shift+l",
                    "ISO_Level3_Shift+n", "ISO_Level3_Shift+o", "ISO_Level3_Shift+s", "ISO_Level3_Shift+x",
                    "ISO_Level3_Shift+z", "1"},
                   {"00 1e", "00 2e", "00 12", "00 26", "00 31", "a2", "00 1f", "00 2d", "00 2c", "31"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vt::wtest
