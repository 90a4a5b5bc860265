/*
 * Translates SDL key and text events into the key texts the show takes. A key with a fixed meaning
 * is queued as it goes down. A character or keypad key is only remembered in waitingForText_,
 * because what it types arrives in a text event. textInput then queues that text, or settle, run
 * at the next key down, decides that none came. Text is decoded from UTF-8 and mapped to code page
 * 437.
 */
#include "platform/sdl_keys.h"

#include <array>
#include <cstdint>

namespace vt {

namespace {

KeyText extended(int scanCode) { return KeyText{'\0', static_cast<char>(scanCode)}; }

// Code page 437 from 0x80 to 0xAF and from 0xE0 to 0xFF (the rows between are
// box drawing, which no keyboard types).
constexpr std::array<char32_t, 48> kCp437From80 = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB};
// The position in the table plus 0xE0 is the code: 0xDF at position 1 becomes 0xE1.
constexpr std::array<char32_t, 32> kCp437FromE0 = {
    0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
    0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0};

// Printable ASCII keeps its value, and the rest is found by searching the two tables: U+00E9 at
// position 2 of the first gives 0x82. A character in neither gives nothing.
std::optional<unsigned char> displayCode(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kCp437From80.size(); ++i)
        if (kCp437From80[i] == c) return static_cast<unsigned char>(0x80 + i);
    for (std::size_t i = 0; i < kCp437FromE0.size(); ++i)
        if (kCp437FromE0[i] == c) return static_cast<unsigned char>(0xE0 + i);
    return std::nullopt;
}

}  // namespace

// Sorts a key by its position on the keyboard, not by what it types. Only a Fixed key carries
// text; for Character and Keypad the caller has to wait for the text event.
KeyDownMeaning keyDownMeaning(SDL_Scancode scancode) {
    using K = KeyDownKind;
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return {K::Fixed, KeyText(1, '\x1b')};
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: return {K::Fixed, KeyText(1, '\r')};
        case SDL_SCANCODE_BACKSPACE: return {K::Fixed, KeyText(1, '\b')};
        case SDL_SCANCODE_TAB: return {K::Fixed, KeyText(1, '\t')};
        case SDL_SCANCODE_UP: return {K::Fixed, extended(72)};
        case SDL_SCANCODE_DOWN: return {K::Fixed, extended(80)};
        case SDL_SCANCODE_LEFT: return {K::Fixed, extended(75)};
        case SDL_SCANCODE_RIGHT: return {K::Fixed, extended(77)};
        case SDL_SCANCODE_HOME: return {K::Fixed, extended(71)};
        case SDL_SCANCODE_END: return {K::Fixed, extended(79)};
        case SDL_SCANCODE_PAGEUP: return {K::Fixed, extended(73)};
        case SDL_SCANCODE_PAGEDOWN: return {K::Fixed, extended(81)};
        case SDL_SCANCODE_INSERT: return {K::Fixed, extended(82)};
        case SDL_SCANCODE_DELETE: return {K::Fixed, extended(83)};
        case SDL_SCANCODE_F11: return {K::Fixed, extended(133)};
        case SDL_SCANCODE_F12: return {K::Fixed, extended(134)};
        case SDL_SCANCODE_KP_0:
        case SDL_SCANCODE_KP_1:
        case SDL_SCANCODE_KP_2:
        case SDL_SCANCODE_KP_3:
        case SDL_SCANCODE_KP_4:
        case SDL_SCANCODE_KP_5:
        case SDL_SCANCODE_KP_6:
        case SDL_SCANCODE_KP_7:
        case SDL_SCANCODE_KP_8:
        case SDL_SCANCODE_KP_9:
        case SDL_SCANCODE_KP_PERIOD: return {K::Keypad, {}};
        default: break;
    }
    // F1 to F10 have consecutive scan codes from 59, so F3 gives 61. F11 and F12 lie outside that
    // run and are handled in the switch.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return {K::Fixed, extended(59 + (scancode - SDL_SCANCODE_F1))};
    // Shift, Ctrl, Alt, the GUI keys, the lock keys and every other key that
    // types nothing: from the left Ctrl upwards, and the block of system keys.
    if (scancode >= SDL_SCANCODE_LCTRL || scancode == SDL_SCANCODE_CAPSLOCK ||
        scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK ||
        scancode == SDL_SCANCODE_PAUSE ||
        scancode == SDL_SCANCODE_APPLICATION || (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24))
        return {K::Modifier, {}};
    return {K::Character, {}};
}

// The cursor or editing key that a keypad key stands for when it typed no text, with the same scan
// codes as the separate keys: keypad 8 gives 72, like Up.
std::optional<KeyText> keypadWithoutCharacter(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_KP_8: return extended(72);
        case SDL_SCANCODE_KP_2: return extended(80);
        case SDL_SCANCODE_KP_4: return extended(75);
        case SDL_SCANCODE_KP_6: return extended(77);
        case SDL_SCANCODE_KP_7: return extended(71);
        case SDL_SCANCODE_KP_1: return extended(79);
        case SDL_SCANCODE_KP_9: return extended(73);
        case SDL_SCANCODE_KP_3: return extended(81);
        case SDL_SCANCODE_KP_0: return extended(82);
        case SDL_SCANCODE_KP_PERIOD: return extended(83);
        default: return std::nullopt;  // keypad 5 has no cursor key
    }
}

std::vector<KeyText> textInputKeys(std::string_view utf8) {
    std::vector<KeyText> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a character.
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            ++i;  // not UTF-8: skip the byte
            continue;
        }
        // The mask strips the length bits from the lead byte. For C3 A9 the length is 2, the lead
        // leaves 3, and 3 << 6 | 0x29 makes 0xE9.
        char32_t c = length == 1 ? b : (b & (0xFF >> (length + 1)));
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // Characters the display lacks are dropped, so the result can be empty even for text that
        // is not.
        if (auto code = displayCode(c)) out.emplace_back(1, static_cast<char>(*code));
    }
    return out;
}

bool isFullscreenToggle(SDL_Scancode scancode, Uint16 modifiers) {
    return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

bool isWindowKey(SDL_Scancode scancode) { return scancode == SDL_SCANCODE_PRINTSCREEN; }

void KeyTranslator::keyDown(const SDL_KeyboardEvent& e, Output& out) {
    // An earlier key still waiting for text is queued first, which keeps the keys in the order
    // they were pressed.
    settle(out);
    const SDL_Scancode sc = e.keysym.scancode;
    if (isWindowKey(sc)) return;
    // Repeats are swallowed even after Alt is let go while Enter stays down; otherwise they would
    // reach the show as Enter keys.
    if (e.repeat != 0 && toggleKeyHeld_ == sc) return;
    if (isFullscreenToggle(sc, e.keysym.mod)) {
        // Held down, the key repeats; only the first press toggles.
        if (e.repeat == 0) out.toggleFullscreen = true;
        toggleKeyHeld_ = sc;
        return;
    }
    const KeyDownMeaning m = keyDownMeaning(sc);
    switch (m.kind) {
        case KeyDownKind::Fixed: out.keys.push_back(m.text); break;
        // An empty key text stands for a key that went down and typed nothing.
        case KeyDownKind::Modifier: out.keys.emplace_back(); break;
        case KeyDownKind::Character:
        case KeyDownKind::Keypad: waitingForText_ = sc; break;
    }
}

void KeyTranslator::keyUp(const SDL_KeyboardEvent& e) {
    // Releasing the key ends the hold, so that the next press counts afresh.
    if (toggleKeyHeld_ == e.keysym.scancode) toggleKeyHeld_.reset();
}

void KeyTranslator::textInput(const SDL_TextInputEvent& e, Output& out) {
    auto keys = textInputKeys(e.text);
    // A key that went down and typed nothing the display has still went down.
    if (keys.empty() && waitingForText_) keys.emplace_back();
    waitingForText_.reset();  // the character key's text: queue it once, from here
    // One event may carry several characters, and each becomes a key of its own.
    for (auto& k : keys) out.keys.push_back(std::move(k));
}

void KeyTranslator::settle(Output& out) {
    if (!waitingForText_) return;
    // No text came: a keypad key without Num Lock, or a key that types nothing.
    auto k = keypadWithoutCharacter(*waitingForText_);
    // Keypad 4 becomes Left here; keypad 5 or a character key becomes an empty key text, so the
    // press still counts.
    out.keys.push_back(k ? std::move(*k) : KeyText{});
    waitingForText_.reset();
}

}  // namespace vt
