// What keys going down in a web page mean to the show and to the page.
#include <gtest/gtest.h>

#include "platform/typed_keys.h"
#include "web/keys.h"

namespace vt {
namespace {

// Holds one row of the table below: a key event as the page reports it and the use and text
// expected from it. The parameterized test feeds each row to webKeyMeaning on its own, so the rows
// share no state and their order doesn't matter.
struct KeyCase {
    const char* name;
    // The fields left out of a row keep their defaults. In order they are the key, Ctrl, Alt, Meta
    // and the position on the keyboard, so {"f", false, true} is Alt with f. Shift has no flag and
    // shows only in the key, as in "S".
    WebKeyEvent event;
    WebKeyMeaning meaning;
};

// GoogleTest finds this by the argument's namespace, so it must stay in the same one as KeyCase; a
// failure then prints the row's name.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Built from a list of chars because a literal starting with NUL would come out empty.
// extended(72) is the two bytes 0 and 72. The cast is needed, as braces refuse to narrow an int.
KeyText extended(int scan) { return KeyText{'\0', static_cast<char>(scan)}; }

constexpr bool kCtrl = true;

class WebKeyMeaningTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WebKeyMeaningTest, IsTheWindowsRuleOnAPage) {
    EXPECT_EQ(webKeyMeaning(GetParam().event), GetParam().meaning);
}

using U = WebKeyUse;
// The lambda at the end makes each row's name part of its test's name, so names must be unique and
// hold only letters, digits or underscores. Ctrl with s saves the picture, yet Ctrl and Alt
// together still type, as AltGr does. The position counts only when the character set lacks the
// character: é with KeyE gives \x82, not scan code 18.
INSTANTIATE_TEST_SUITE_P(
    Keys, WebKeyMeaningTest,
    ::testing::Values(
        KeyCase{"Letter", {"a"}, {U::Show, "a"}}, KeyCase{"Question", {"?"}, {U::Show, "?"}},
        KeyCase{"Space", {" "}, {U::Show, " "}}, KeyCase{"Escape", {"Escape"}, {U::Show, "\x1b"}},
        KeyCase{"OldEscape", {"Esc"}, {U::Show, "\x1b"}}, KeyCase{"Enter", {"Enter"}, {U::Show, "\r"}},
        KeyCase{"Backspace", {"Backspace"}, {U::Show, "\b"}}, KeyCase{"Tab", {"Tab"}, {U::Show, "\t"}},
        KeyCase{"Up", {"ArrowUp"}, {U::Show, extended(72)}}, KeyCase{"Left", {"ArrowLeft"}, {U::Show, extended(75)}},
        KeyCase{"OldDown", {"Down"}, {U::Show, extended(80)}}, KeyCase{"PageDown", {"PageDown"}, {U::Show, extended(81)}},
        KeyCase{"Delete", {"Delete"}, {U::Show, extended(83)}}, KeyCase{"OldDelete", {"Del"}, {U::Show, extended(83)}},
        KeyCase{"F1", {"F1"}, {U::Show, extended(59)}}, KeyCase{"F10", {"F10"}, {U::Show, extended(68)}},
        // Characters through the display's character set, on any layout.
        KeyCase{"EAcute", {"\xC3\xA9"}, {U::Show, KeyText(1, '\x82')}},
        KeyCase{"Sharp", {"\xC3\x9F"}, {U::Show, KeyText(1, '\xE1')}},
        // A character the display lacks is the key that typed it: 0 and the
        // scan code of its position (0 when the page does not say which).
        KeyCase{"AOgonekOnTheOneKey", {"\xC4\x85", false, false, false, "Digit1"}, {U::Show, extended(2)}},
        KeyCase{"ZCaronOnTheEqualsKey", {"\xC5\xBE", false, false, false, "Equal"}, {U::Show, extended(13)}},
        KeyCase{"RCaronShifted", {"\xC5\x98", false, false, false, "Digit5"}, {U::Show, extended(6)}},
        KeyCase{"AltGrSAcute", {"\xC5\x9B", kCtrl, true, false, "KeyS"}, {U::Show, extended(31)}},
        KeyCase{"EuroOnTheEKey", {"\xE2\x82\xAC", false, false, false, "KeyE"}, {U::Show, extended(18)}},
        KeyCase{"AOgonekFromNoKnownKey", {"\xC4\x85"}, {U::Show, extended(0)}},
        KeyCase{"EAcuteAfterADeadKey", {"\xC3\xA9", false, false, false, "KeyE"}, {U::Show, KeyText(1, '\x82')}},
        KeyCase{"AltGrAt", {"@", kCtrl, true}, {U::Show, "@"}},
        // Keys that type nothing go down all the same.
        KeyCase{"Shift", {"Shift"}, {U::KeyDown, ""}}, KeyCase{"Control", {"Control", kCtrl}, {U::KeyDown, ""}},
        KeyCase{"CapsLock", {"CapsLock"}, {U::KeyDown, ""}}, KeyCase{"Dead", {"Dead"}, {U::KeyDown, ""}},
        // The page's own.
        KeyCase{"AltEnter", {"Enter", false, true}, {U::FullScreen, ""}},
        KeyCase{"CtrlS", {"s", kCtrl}, {U::SavePicture, ""}}, KeyCase{"CtrlShiftS", {"S", kCtrl}, {U::SavePicture, ""}},
        KeyCase{"PrintScreen", {"PrintScreen"}, {U::SavePicture, ""}},
        // The browser's.
        KeyCase{"F5", {"F5"}, {U::Browser, ""}}, KeyCase{"F11", {"F11"}, {U::Browser, ""}},
        KeyCase{"F12", {"F12"}, {U::Browser, ""}}, KeyCase{"CtrlR", {"r", kCtrl}, {U::Browser, ""}},
        KeyCase{"CtrlShiftI", {"I", kCtrl}, {U::Browser, ""}}, KeyCase{"AltLeft", {"ArrowLeft", false, true}, {U::Browser, ""}},
        KeyCase{"AltF", {"f", false, true}, {U::Browser, ""}}, KeyCase{"MetaA", {"a", false, false, true}, {U::Browser, ""}},
        KeyCase{"CtrlTab", {"Tab", kCtrl}, {U::Browser, ""}}, KeyCase{"VolumeUp", {"AudioVolumeUp"}, {U::Browser, ""}},
        KeyCase{"BrowserBack", {"BrowserBack"}, {U::Browser, ""}},
        // Names of key scripts that no page key has.
        KeyCase{"ScriptSpace", {"Space"}, {U::Browser, ""}}, KeyCase{"ScriptModifier", {"Modifier"}, {U::Browser, ""}},
        KeyCase{"ScriptCode", {"Code65"}, {U::Browser, ""}}, KeyCase{"ScriptScan", {"Scan72"}, {U::Browser, ""}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(WebKeyCode, EveryMeaningGoesToThePageAndBack) {
    std::vector<WebKeyMeaning> all = {{U::KeyDown, ""}, {U::Browser, ""}, {U::FullScreen, ""}, {U::SavePicture, ""}};
    // Starts at 0 on purpose: a single NUL byte and extended(0), two NUL bytes, must get different
    // codes.
    for (int b = 0; b < 256; ++b) {
        all.push_back({U::Show, KeyText(1, static_cast<char>(b))});
        all.push_back({U::Show, extended(b)});
    }
    for (const auto& m : all) {
        const int code = encodeWebKey(m);
        // The use sits above the low ten bits, so whatever stands for the text must stay within 0
        // to 1023.
        EXPECT_EQ(code / 1024, static_cast<int>(m.use));
        // Getting every meaning back also proves that no two of them share a code.
        EXPECT_EQ(decodeWebKey(code), m) << code;
    }
}

TEST(TypedKeys, CharactersAreCountedHoweverManyBytesTheyTake) {
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("a"), 1u);
    EXPECT_EQ(characterCount("\xC4\x85"), 1u);          // ą
    EXPECT_EQ(characterCount("\xE2\x82\xAC"), 1u);      // €
    EXPECT_EQ(characterCount("\xF0\x9F\x98\x80"), 1u);  // an emoji
    EXPECT_EQ(characterCount("ab"), 2u);
    EXPECT_EQ(characterCount("Escape"), 6u);
    // The literal is in two pieces because a hex escape takes every hex digit that follows, and
    // "a" is one.
    EXPECT_EQ(characterCount("\xFF" "a"), 1u);  // not UTF-8: left out
}

}  // namespace
}  // namespace vt
