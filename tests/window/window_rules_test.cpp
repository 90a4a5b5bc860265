// The window's rules that need no display: where the picture goes, how it is
// converted, and how keyboard events become key texts.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "window/frame.h"
#include "platform/key_positions.h"
#include "platform/typed_keys.h"
#include "window/keys.h"
#include "window/window_place.h"

namespace vt {
namespace {

struct RectCase {
    int w, h;
    PictureRect expected;
};

TEST(PictureRect, WholeMultiplesCentredElseLargest4To3) {
    const RectCase cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1279, 960, {319, 240, 640, 480}},   // one pixel short of 2x: 1x, centred
        {1000, 800, {180, 160, 640, 480}},
        {1920, 1080, {320, 60, 1280, 960}},  // full HD: 2x with bars on all sides
        {2560, 1440, {320, 0, 1920, 1440}},
        {3840, 2160, {640, 120, 2560, 1920}},  // 4K: 4x
        {320, 240, {0, 0, 320, 240}},        // smaller than the picture: scaled down, 4:3
        {400, 240, {40, 0, 320, 240}},
        {320, 400, {0, 80, 320, 240}},
    };
    for (const auto& c : cases) EXPECT_EQ(pictureRect(c.w, c.h), c.expected) << c.w << " x " << c.h;
}

struct PlaceCase {
    DesktopRect usable;
    FrameBorders borders;
    WindowPlace expected;
};

TEST(PlaceWindow, LargestMultipleThatFitsWithItsFrameCentredElseFullScreen) {
    const FrameBorders none{}, openbox{1, 1, 20, 5};
    const PlaceCase cases[] = {
        // No frame: as large as fits, centred.
        {{0, 0, 1920, 1080}, none, {false, 2, {320, 60, 1280, 960}, {320, 60, 1280, 960}}},
        {{0, 0, 1280, 1024}, none, {false, 2, {0, 32, 1280, 960}, {0, 32, 1280, 960}}},
        {{0, 0, 640, 480}, none, {false, 1, {0, 0, 640, 480}, {0, 0, 640, 480}}},
        {{0, 0, 3840, 2160}, none, {false, 4, {640, 120, 2560, 1920}, {640, 120, 2560, 1920}}},
        // A frame: it must fit too, and the frame is what is centred.
        {{0, 0, 1920, 1080}, openbox, {false, 2, {320, 67, 1280, 960}, {319, 47, 1282, 985}}},
        {{0, 0, 1280, 1024}, openbox, {false, 1, {320, 279, 640, 480}, {319, 259, 642, 505}}},  // 2x is 2 too wide
        {{0, 0, 800, 600}, openbox, {false, 1, {80, 67, 640, 480}, {79, 47, 642, 505}}},
        // The usable part of a desktop with a panel, away from its origin.
        {{0, 30, 1920, 1050}, openbox, {false, 2, {320, 82, 1280, 960}, {319, 62, 1282, 985}}},
        {{1920, 0, 1280, 1024}, none, {false, 2, {1920, 32, 1280, 960}, {1920, 32, 1280, 960}}},
        // Not one picture with its frame: the full screen.
        {{0, 0, 640, 480}, openbox, {true, 0, {}, {}}},
        {{0, 0, 639, 600}, none, {true, 0, {}, {}}},
        {{0, 0, 800, 500}, openbox, {true, 0, {}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(placeWindow(c.usable, c.borders), c.expected) << "usable " << c.usable;
}

TEST(ConvertFrame, EachPixelThroughThePaletteWithRoundedChannels) {
    FrameSnapshot f;
    for (std::size_t a = 0; a < 16; ++a)
        f.palette[a] = {static_cast<std::uint8_t>(a * 4 + 3), static_cast<std::uint8_t>(63 - a * 3),
                        static_cast<std::uint8_t>(11 + a)};
    for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    const int pitch = (kScreenWidth + 3) * 4;  // rows with padding, as a texture may have
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch / 4 * kScreenHeight), 0xDEADBEEF);
    convertFrame(f, out.data(), pitch);
    const auto eight = [](int v) { return static_cast<std::uint32_t>(std::lround(v * 255.0 / 63.0)); };
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const Rgb6 c = f.palette[f.pixels[static_cast<std::size_t>(y * kScreenWidth + x)]];
            const std::uint32_t want = 0xFF000000u | (eight(c.r) << 16) | (eight(c.g) << 8) | eight(c.b);
            ASSERT_EQ(out[static_cast<std::size_t>(y * (pitch / 4) + x)], want) << x << "," << y;
        }
        // The padding at the end of each row is left alone.
        ASSERT_EQ(out[static_cast<std::size_t>(y * (pitch / 4) + kScreenWidth)], 0xDEADBEEFu);
    }
}

TEST(ConvertRows, WholeMultiplesAndScaledDownNearestNeighbour) {
    FrameSnapshot f;
    for (std::size_t a = 0; a < 16; ++a) f.palette[a] = {static_cast<std::uint8_t>(a * 4), 0, 0};
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            f.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>((x + 3 * y) % 16);
    const auto table = argbTable(f.palette);
    for (const PictureRect r : {PictureRect{5, 3, 1280, 960}, PictureRect{2, 1, 1920, 1440}, PictureRect{7, 0, 320, 240},
                                PictureRect{0, 4, 500, 375}}) {
        const int w = r.x + r.w + 3, h = r.y + r.h + 2;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(w * h), 0x123456);
        convertRows(f, out.data(), w * 4, r, 0, kScreenHeight);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                const std::uint32_t want =
                    inside ? table[f.pixels[static_cast<std::size_t>((y - r.y) * kScreenHeight / r.h * kScreenWidth +
                                                                     (x - r.x) * kScreenWidth / r.w)]]
                           : 0x123456u;
                ASSERT_EQ(out[static_cast<std::size_t>(y * w + x)], want) << r << ": " << x << "," << y;
            }
        }
    }
}

TEST(ConvertRows, OnlyTheRowsAskedForAndTheirOutputRows) {
    FrameSnapshot f;
    f.pixels.fill(1);
    f.palette[1] = {63, 63, 63};
    const PictureRect r{0, 0, 1280, 960};
    std::vector<std::uint32_t> out(1280 * 960, 0);
    convertRows(f, out.data(), 1280 * 4, r, 10, 12);
    EXPECT_EQ(outputRows(r, 10, 12), (std::pair<int, int>{20, 24}));
    for (int y = 0; y < 960; ++y) EXPECT_EQ(out[static_cast<std::size_t>(y * 1280 + 7)] != 0, y >= 20 && y < 24) << y;
}

// An output of w x h around the picture at r, and a frame with every
// attribute in it.
struct Output {
    explicit Output(const PictureRect& place) : r(place), w(r.x + r.w + 3), h(r.y + r.h + 2) {}
    std::uint32_t* data() { return pixels.data(); }
    int pitch() const { return w * 4; }
    PictureRect r;
    int w, h;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), 0x123456);
};

FrameSnapshot patterned() {
    FrameSnapshot f;
    for (std::size_t a = 0; a < 16; ++a) f.palette[a] = {static_cast<std::uint8_t>(a * 4), 0, static_cast<std::uint8_t>(a)};
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            f.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>((x + 3 * y) % 16);
    return f;
}

std::uint8_t& at(FrameSnapshot& f, int x, int y) { return f.pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }

// A window that showed one frame shows the next after convertChanges just as
// after a whole conversion of it, at every scale; the frame it showed is
// then the next one.
TEST(ConvertChanges, TheOutputShowsTheNewFrameAtEveryScale) {
    for (const PictureRect r : {PictureRect{0, 0, 640, 480}, PictureRect{5, 3, 1280, 960},
                                PictureRect{2, 1, 1920, 1440}, PictureRect{7, 0, 320, 240},
                                PictureRect{0, 4, 500, 375}, PictureRect{3, 2, 1000, 750}}) {
        FrameSnapshot shown = patterned(), next = shown;
        for (int k = 0; k < 300; ++k) at(next, (k * 97) % kScreenWidth, (k * 53) % kScreenHeight) ^= 5;  // scattered
        for (int x = 100; x < 340; ++x) at(next, x, 200) = 3;  // a long span
        Output changed(r), whole(r);
        convertRows(shown, changed.data(), changed.pitch(), r, 0, kScreenHeight);
        convertChanges(shown, next, changed.data(), changed.pitch(), r);
        convertRows(next, whole.data(), whole.pitch(), r, 0, kScreenHeight);
        EXPECT_TRUE(changed.pixels == whole.pixels) << r;
        EXPECT_TRUE(shown.pixels == next.pixels) << r;
    }
}

// Only the groups of eight pixels that differ are written, and the areas
// returned cover them in tiles: side by side joined, one under another of
// the same columns joined, far apart not.
TEST(ConvertChanges, WritesOnlyWhatDiffersAndReturnsTheTilesAroundIt) {
    const PictureRect r{0, 0, 1280, 960};
    FrameSnapshot shown, next;
    at(next, 639, 3) = 1;
    at(next, 0, 9) = 1;     // the same row of tiles as (639, 3)
    at(next, 40, 100) = 1;  // a row of tiles of its own, with the tile beside it,
    at(next, 70, 100) = 1;
    at(next, 41, 112) = 1;  // joined by the same two tiles below them
    at(next, 90, 112) = 1;
    at(next, 5, 479) = 1;
    Output out(r);
    const std::vector<PictureRect> areas = convertChanges(shown, next, out.data(), out.pitch(), r);
    EXPECT_EQ(areas, (std::vector<PictureRect>{{0, 3, 32, 7}, {608, 3, 32, 7}, {32, 100, 64, 13}, {0, 479, 32, 1}}));
    const auto table = argbTable(next.palette);
    for (int oy = 0; oy < 960; ++oy)
        for (int ox = 0; ox < 1280; ++ox) {
            const int x = ox / 2, y = oy / 2;
            const std::uint8_t was = at(shown, x, y);  // shown is next now
            // The groups of eight: [632, 640) in row 3, [0, 8) in rows 9 and 479, [40, 48) and [64, 72) in
            // row 100, [40, 48) and [88, 96) in row 112.
            const bool written = (y == 3 && x >= 632) || ((y == 9 || y == 479) && x < 8) ||
                                 (y == 100 && ((x >= 40 && x < 48) || (x >= 64 && x < 72))) ||
                                 (y == 112 && ((x >= 40 && x < 48) || (x >= 88 && x < 96)));
            ASSERT_EQ(out.pixels[static_cast<std::size_t>(oy * out.w + ox)], written ? table[was] : 0x123456u)
                << ox << "," << oy;
        }
    EXPECT_TRUE(convertChanges(shown, next, out.data(), out.pitch(), r).empty()) << "nothing differs any more";
}

TEST(ConvertChanges, APaletteChangeConvertsEveryPixel) {
    const PictureRect r{0, 0, 640, 480};
    FrameSnapshot shown = patterned(), next = shown;
    next.palette[7].g = 1;  // a palette change recolours everything
    Output out(r), whole(r);
    EXPECT_EQ(convertChanges(shown, next, out.data(), out.pitch(), r),
              (std::vector<PictureRect>{{0, 0, kScreenWidth, kScreenHeight}}));
    convertRows(next, whole.data(), whole.pitch(), r, 0, kScreenHeight);
    EXPECT_TRUE(out.pixels == whole.pixels);
    EXPECT_EQ(shown.palette, next.palette);
}

TEST(OutputArea, TheOutputPixelsOfSourcePixels) {
    EXPECT_EQ(outputArea({5, 3, 1280, 960}, {32, 3, 32, 7}), (PictureRect{69, 9, 64, 14}));
    EXPECT_EQ(outputArea({0, 0, 640, 480}, {608, 479, 32, 1}), (PictureRect{608, 479, 32, 1}));
    // Scaled down to half: source columns 32..63 are output columns 16..31.
    EXPECT_EQ(outputArea({0, 0, 320, 240}, {32, 2, 32, 2}), (PictureRect{16, 1, 16, 1}));
    EXPECT_EQ(outputArea({0, 0, 320, 240}, {0, 3, 1, 1}).h, 0) << "an odd row scaled down away";
}

// What a US layout puts on a key, as SDL reports it in keysym.sym.
SDL_Keycode usLayoutKey(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'a' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_SPACE: return ' ';
        case SDL_SCANCODE_MINUS: return '-';
        case SDL_SCANCODE_EQUALS: return '=';
        case SDL_SCANCODE_LEFTBRACKET: return '[';
        case SDL_SCANCODE_SLASH: return '/';
        default: return SDL_SCANCODE_TO_KEYCODE(sc);
    }
}

SDL_KeyboardEvent keyEvent(SDL_Scancode sc, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_KeyboardEvent e{};
    e.type = SDL_KEYDOWN;
    e.state = SDL_PRESSED;
    e.repeat = repeat;
    e.keysym.scancode = sc;
    e.keysym.sym = usLayoutKey(sc);
    e.keysym.mod = mod;
    return e;
}

SDL_TextInputEvent textEvent(const char* utf8) {
    SDL_TextInputEvent e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text, sizeof e.text, "%s", utf8);
    return e;
}

KeyText ext(int code) { return KeyText{'\0', static_cast<char>(code)}; }

TEST(KeyDownMeaning, KeysWithoutACharacterGiveZeroAndTheirScanCode) {
    const std::pair<SDL_Scancode, KeyText> cases[] = {
        {SDL_SCANCODE_ESCAPE, "\x1b"}, {SDL_SCANCODE_RETURN, "\r"},  {SDL_SCANCODE_KP_ENTER, "\r"},
        {SDL_SCANCODE_BACKSPACE, "\b"}, {SDL_SCANCODE_TAB, "\t"},    {SDL_SCANCODE_UP, ext(72)},
        {SDL_SCANCODE_DOWN, ext(80)},   {SDL_SCANCODE_LEFT, ext(75)}, {SDL_SCANCODE_RIGHT, ext(77)},
        {SDL_SCANCODE_HOME, ext(71)},   {SDL_SCANCODE_END, ext(79)},  {SDL_SCANCODE_PAGEUP, ext(73)},
        {SDL_SCANCODE_PAGEDOWN, ext(81)}, {SDL_SCANCODE_INSERT, ext(82)}, {SDL_SCANCODE_DELETE, ext(83)},
        {SDL_SCANCODE_F1, ext(59)},     {SDL_SCANCODE_F5, ext(63)},   {SDL_SCANCODE_F10, ext(68)},
        {SDL_SCANCODE_F11, ext(133)},   {SDL_SCANCODE_F12, ext(134)},
    };
    for (const auto& [sc, text] : cases) {
        const auto m = keyDownMeaning(sc);
        EXPECT_EQ(m.kind, KeyDownKind::Fixed) << SDL_GetScancodeName(sc);
        EXPECT_EQ(m.text, text) << SDL_GetScancodeName(sc);
    }
    for (SDL_Scancode sc : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL,
                            SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR})
        EXPECT_EQ(keyDownMeaning(sc).kind, KeyDownKind::Modifier) << SDL_GetScancodeName(sc);
    for (SDL_Scancode sc : {SDL_SCANCODE_A, SDL_SCANCODE_SLASH, SDL_SCANCODE_SPACE, SDL_SCANCODE_1})
        EXPECT_EQ(keyDownMeaning(sc).kind, KeyDownKind::Character) << SDL_GetScancodeName(sc);
}

TEST(TextInputKeys, OneByteOfTheDisplayCharacterSetPerCharacter) {
    EXPECT_EQ(textInputKeys("?"), std::vector<KeyText>{"?"});
    EXPECT_EQ(textInputKeys("a "), (std::vector<KeyText>{"a", " "}));
    EXPECT_EQ(textInputKeys("\xC3\xA9"), std::vector<KeyText>{KeyText(1, '\x82')});   // é
    EXPECT_EQ(textInputKeys("\xC3\x9F"), std::vector<KeyText>{KeyText(1, '\xE1')});   // ß
    EXPECT_EQ(textInputKeys("\xC4\x85"), std::vector<KeyText>{});                     // ą: not in the set
    EXPECT_EQ(textInputKeys("\xE2\x82\xAC" "b"), std::vector<KeyText>{"b"});           // € dropped
    EXPECT_EQ(textInputKeys("\xFF" "c"), std::vector<KeyText>{"c"});                   // not UTF-8
    // With a key for the characters the display lacks: that key for each.
    EXPECT_EQ(textInputKeys("\xC4\x85" "b\xE2\x82\xAC", ext(2)), (std::vector<KeyText>{ext(2), "b", ext(2)}));
}

TEST(KeyPositions, ScanCodesOfTheKeysThatTypeCharacters) {
    // By USB usage (SDL's scancodes) and by a page's KeyboardEvent.code alike.
    const std::tuple<SDL_Scancode, const char*, int> cases[] = {
        {SDL_SCANCODE_1, "Digit1", 2},          {SDL_SCANCODE_0, "Digit0", 11},
        {SDL_SCANCODE_MINUS, "Minus", 12},      {SDL_SCANCODE_EQUALS, "Equal", 13},
        {SDL_SCANCODE_Q, "KeyQ", 16},           {SDL_SCANCODE_P, "KeyP", 25},
        {SDL_SCANCODE_LEFTBRACKET, "BracketLeft", 26}, {SDL_SCANCODE_A, "KeyA", 30},
        {SDL_SCANCODE_L, "KeyL", 38},           {SDL_SCANCODE_APOSTROPHE, "Quote", 40},
        {SDL_SCANCODE_GRAVE, "Backquote", 41},  {SDL_SCANCODE_BACKSLASH, "Backslash", 43},
        {SDL_SCANCODE_Z, "KeyZ", 44},           {SDL_SCANCODE_M, "KeyM", 50},
        {SDL_SCANCODE_SLASH, "Slash", 53},      {SDL_SCANCODE_SPACE, "Space", 57},
        {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash", 86}, {SDL_SCANCODE_INTERNATIONAL1, "IntlRo", 115},
    };
    for (const auto& [sc, code, scan] : cases) {
        EXPECT_EQ(scanCodeOfUsage(sc), scan) << SDL_GetScancodeName(sc);
        EXPECT_EQ(scanCodeOfDomCode(code), scan) << code;
    }
    EXPECT_EQ(scanCodeOfUsage(SDL_SCANCODE_NONUSHASH), 43);  // the ISO key beside Enter: where Backslash is
    // Keys with fixed texts of their own have no position here.
    EXPECT_EQ(scanCodeOfUsage(SDL_SCANCODE_UP), std::nullopt);
    EXPECT_EQ(scanCodeOfUsage(SDL_SCANCODE_KP_5), std::nullopt);
    EXPECT_EQ(scanCodeOfDomCode("ArrowUp"), std::nullopt);
    EXPECT_EQ(scanCodeOfDomCode(""), std::nullopt);
}

// Events in, key texts out, as the main thread feeds them.
struct Feed {
    KeyTranslator t;
    KeyTranslator::Output out;
    Feed& down(SDL_Scancode sc, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        t.keyDown(keyEvent(sc, mod, repeat), out);
        return *this;
    }
    // A key on which the layout puts `layoutKey` (a character, or a keycode
    // with SDLK_SCANCODE_MASK for a key without one, such as a dead key).
    Feed& downOn(SDL_Scancode sc, SDL_Keycode layoutKey, Uint16 mod = KMOD_NONE) {
        SDL_KeyboardEvent e = keyEvent(sc, mod);
        e.keysym.sym = layoutKey;
        t.keyDown(e, out);
        return *this;
    }
    Feed& text(const char* s) {
        t.textInput(textEvent(s), out);
        return *this;
    }
    std::vector<KeyText> endOfBatch() {
        t.settle(out);
        return out.keys;
    }
};

TEST(KeyTranslator, CharacterKeysQueueTheirTextOnceInOrder) {
    Feed f;
    // "?" on a layout where it is Shift+slash, then "a", Escape, Up, F1, Enter.
    f.down(SDL_SCANCODE_LSHIFT).down(SDL_SCANCODE_SLASH, KMOD_LSHIFT).text("?");
    f.down(SDL_SCANCODE_A).text("a").down(SDL_SCANCODE_ESCAPE).down(SDL_SCANCODE_UP).down(SDL_SCANCODE_F1);
    f.down(SDL_SCANCODE_RETURN);
    // The Shift went down too: a key that types nothing (it ends a pause).
    EXPECT_EQ(f.endOfBatch(), (std::vector<KeyText>{"", "?", "a", "\x1b", ext(72), ext(59), "\r"}));
}

TEST(KeyTranslator, KeypadKeysMapByScancodeWhenNumLockGivesNoCharacter) {
    Feed f;
    f.down(SDL_SCANCODE_KP_8).down(SDL_SCANCODE_KP_PERIOD);          // Num Lock off: no text follows
    f.down(SDL_SCANCODE_KP_8, KMOD_NUM).text("8");                    // Num Lock on: the digit only
    f.down(SDL_SCANCODE_KP_5);                                         // goes down, types nothing without Num Lock
    f.down(SDL_SCANCODE_KP_ENTER, KMOD_NUM | KMOD_CAPS);
    EXPECT_EQ(f.endOfBatch(), (std::vector<KeyText>{ext(72), ext(83), "8", "", "\r"}));
}

TEST(KeyTranslator, ModifiersAloneGoDownButTypeNothing) {
    Feed f;
    f.down(SDL_SCANCODE_LSHIFT).down(SDL_SCANCODE_RCTRL).down(SDL_SCANCODE_LALT).down(SDL_SCANCODE_CAPSLOCK);
    // A character the display lacks, typed on the A key, is that key: 0, 30.
    f.down(SDL_SCANCODE_A).text("\xE2\x82\xAC");
    EXPECT_EQ(f.endOfBatch(), (std::vector<KeyText>{"", "", "", "", ext(30)}));
}

// Any key is a key: what the display cannot show goes down as the key that
// typed it, 0 and the scan code of its position.
struct LayoutCase {
    const char* name;
    void (*press)(Feed&);
    std::vector<KeyText> keys;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutKeys : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutKeys, GiveOneKeyEach) {
    Feed f;
    GetParam().press(f);
    EXPECT_EQ(f.endOfBatch(), GetParam().keys);
}

// A dead key as X11 and Wayland report it: no character on the key.
constexpr SDL_Keycode kDeadOnX11 = SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);
constexpr SDL_Keycode kDeadOnWayland = SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_EQUALS);

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutKeys,
    ::testing::Values(
        // Lithuanian: the digit row types letters the display lacks.
        LayoutCase{"LithuanianAOgonek", [](Feed& f) { f.downOn(SDL_SCANCODE_1, '1').text("\xC4\x85"); }, {ext(2)}},
        LayoutCase{"LithuanianQuote", [](Feed& f) { f.downOn(SDL_SCANCODE_9, '9').text("\xE2\x80\x9E"); }, {ext(10)}},
        LayoutCase{"LithuanianZCaron", [](Feed& f) { f.downOn(SDL_SCANCODE_EQUALS, 0x17E).text("\xC5\xBE"); }, {ext(13)}},
        LayoutCase{"LithuanianShifted", [](Feed& f) { f.down(SDL_SCANCODE_LSHIFT).downOn(SDL_SCANCODE_2, '2', KMOD_LSHIFT).text("\xC4\x8C"); },
                   {"", ext(3)}},
        // Czech: some of its letters are on the display, some are not.
        LayoutCase{"CzechRCaron", [](Feed& f) { f.downOn(SDL_SCANCODE_5, '5').text("\xC5\x99"); }, {ext(6)}},
        LayoutCase{"CzechEAcute", [](Feed& f) { f.downOn(SDL_SCANCODE_0, '0').text("\xC3\xA9"); }, {KeyText(1, '\x82')}},
        // Polish: AltGr and a letter.
        LayoutCase{"PolishAltGrS", [](Feed& f) { f.down(SDL_SCANCODE_RALT).downOn(SDL_SCANCODE_S, 's', KMOD_RALT).text("\xC5\x9B"); },
                   {"", ext(31)}},
        LayoutCase{"IsoKeyBesideShift", [](Feed& f) { f.downOn(SDL_SCANCODE_NONUSBACKSLASH, 0x2013).text("\xE2\x80\x93"); }, {ext(86)}},
        // A dead key goes down and queues nothing; the key that completes its
        // character counts once, whether the display has the character or not.
        LayoutCase{"DeadKeyThenE", [](Feed& f) { f.downOn(SDL_SCANCODE_EQUALS, kDeadOnX11).downOn(SDL_SCANCODE_E, 'e').text("\xC3\xA9"); },
                   {"", KeyText(1, '\x82')}},
        LayoutCase{"DeadKeyThenS", [](Feed& f) { f.downOn(SDL_SCANCODE_EQUALS, kDeadOnWayland).downOn(SDL_SCANCODE_S, 's').text("\xC5\x9B"); },
                   {"", ext(31)}},
        // A dead key whose next key makes no character: that key still counts.
        LayoutCase{"DeadKeyThenNothing", [](Feed& f) { f.downOn(SDL_SCANCODE_EQUALS, kDeadOnX11).downOn(SDL_SCANCODE_LEFTBRACKET, 0xFA); },
                   {"", ext(26)}},
        // Ctrl and a letter types no text: the letter's key.
        LayoutCase{"CtrlA", [](Feed& f) { f.down(SDL_SCANCODE_LCTRL).down(SDL_SCANCODE_A, KMOD_LCTRL); }, {"", ext(30)}},
        // Text that no key brought (an input method's) and the display lacks.
        LayoutCase{"InputMethodText", [](Feed& f) { f.text("\xC4\x85\xF0\x9F\x98\x80"); }, {ext(0), ext(0)}},
        LayoutCase{"TwoCharactersOneKey", [](Feed& f) { f.downOn(SDL_SCANCODE_1, '1').text("\xC4\x85" "a"); }, {ext(2), "a"}}),
    [](const auto& c) { return std::string(c.param.name); });

// Print Screen belongs to the window: not a key, not even one that goes down.
TEST(KeyTranslator, PrintScreenIsNoKeyOfTheShow) {
    Feed f;
    f.down(SDL_SCANCODE_PRINTSCREEN).down(SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, 1);
    f.down(SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT | KMOD_LCTRL);
    EXPECT_TRUE(f.endOfBatch().empty());
    f.down(SDL_SCANCODE_Z).text("z");
    EXPECT_EQ(f.endOfBatch(), std::vector<KeyText>{"z"});
}

// Ctrl+S saves the picture, as in the web page: the S is no key of the show
// (the Ctrl has gone down before it, a key of the show as any modifier is).
// With Alt too it is AltGr, which types; without Ctrl it is a letter.
TEST(KeyTranslator, CtrlSIsThePictureKeyAndNoKeyOfTheShow) {
    const struct {
        Uint16 mod;
        bool pictureKey;
    } cases[] = {{KMOD_LCTRL, true},          {KMOD_RCTRL | KMOD_LSHIFT, true}, {KMOD_NONE, false},
                 {KMOD_LCTRL | KMOD_RALT, false}, {KMOD_LCTRL | KMOD_LGUI, false}, {KMOD_LSHIFT, false}};
    for (const auto& c : cases) {
        SDL_KeyboardEvent e = keyEvent(SDL_SCANCODE_S, c.mod);
        e.keysym.sym = SDLK_s;
        EXPECT_EQ(isPictureKey(e.keysym), c.pictureKey) << std::hex << c.mod;
    }
    // On a layout whose S sits elsewhere the letter counts, not the place.
    SDL_KeyboardEvent moved = keyEvent(SDL_SCANCODE_SEMICOLON, KMOD_LCTRL);
    moved.keysym.sym = SDLK_s;
    EXPECT_TRUE(isPictureKey(moved.keysym));
    SDL_KeyboardEvent print = keyEvent(SDL_SCANCODE_PRINTSCREEN);
    EXPECT_TRUE(isPictureKey(print.keysym));

    Feed f;
    f.down(SDL_SCANCODE_LCTRL);
    SDL_KeyboardEvent s = keyEvent(SDL_SCANCODE_S, KMOD_LCTRL);
    s.keysym.sym = SDLK_s;
    f.t.keyDown(s, f.out);
    EXPECT_EQ(f.endOfBatch(), std::vector<KeyText>{""}) << "only the Ctrl went down";
}

TEST(KeyTranslator, AltEnterTogglesOnceAndNeverReachesTheQueue) {
    Feed f;
    f.down(SDL_SCANCODE_LALT).down(SDL_SCANCODE_RETURN, KMOD_LALT);
    EXPECT_TRUE(f.out.toggleFullscreen);
    f.out.toggleFullscreen = false;
    f.down(SDL_SCANCODE_RETURN, KMOD_LALT, 1).down(SDL_SCANCODE_RETURN, KMOD_LALT, 1);  // held: repeats
    f.down(SDL_SCANCODE_RETURN, KMOD_NONE, 1);  // Alt let go first, Enter still held
    EXPECT_FALSE(f.out.toggleFullscreen);
    EXPECT_EQ(f.endOfBatch(), std::vector<KeyText>{""}) << "only the Alt went down";
    f.out.keys.clear();
    SDL_KeyboardEvent up = keyEvent(SDL_SCANCODE_RETURN);
    up.type = SDL_KEYUP;
    f.t.keyUp(up);
    f.down(SDL_SCANCODE_RETURN);  // a new press of Enter alone is a key again
    EXPECT_EQ(f.endOfBatch(), std::vector<KeyText>{"\r"});
}

TEST(KeyTranslator, HeldKeysRepeat) {
    Feed f;
    f.down(SDL_SCANCODE_DOWN).down(SDL_SCANCODE_DOWN, KMOD_NONE, 1).down(SDL_SCANCODE_X).text("x");
    f.down(SDL_SCANCODE_X, KMOD_NONE, 1).text("x");
    EXPECT_EQ(f.endOfBatch(), (std::vector<KeyText>{ext(80), ext(80), "x", "x"}));
}

TEST(KeyTranslator, TextWithoutAKeyStillQueues) {
    Feed f;  // an input method commits text on its own
    f.text("\xC3\xBC");
    EXPECT_EQ(f.endOfBatch(), std::vector<KeyText>{KeyText(1, '\x81')});
}

}  // namespace
}  // namespace vt
