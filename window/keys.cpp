#include "window/keys.h"

#include "platform/key_positions.h"
#include "platform/typed_keys.h"

namespace vt {

KeyDownMeaning keyDownMeaning(SDL_Scancode scancode) {
    using K = KeyDownKind;
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return {K::Fixed, KeyText(1, '\x1b')};
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: return {K::Fixed, KeyText(1, '\r')};
        case SDL_SCANCODE_BACKSPACE: return {K::Fixed, KeyText(1, '\b')};
        case SDL_SCANCODE_TAB: return {K::Fixed, KeyText(1, '\t')};
        case SDL_SCANCODE_UP: return {K::Fixed, extendedKey(72)};
        case SDL_SCANCODE_DOWN: return {K::Fixed, extendedKey(80)};
        case SDL_SCANCODE_LEFT: return {K::Fixed, extendedKey(75)};
        case SDL_SCANCODE_RIGHT: return {K::Fixed, extendedKey(77)};
        case SDL_SCANCODE_HOME: return {K::Fixed, extendedKey(71)};
        case SDL_SCANCODE_END: return {K::Fixed, extendedKey(79)};
        case SDL_SCANCODE_PAGEUP: return {K::Fixed, extendedKey(73)};
        case SDL_SCANCODE_PAGEDOWN: return {K::Fixed, extendedKey(81)};
        case SDL_SCANCODE_INSERT: return {K::Fixed, extendedKey(82)};
        case SDL_SCANCODE_DELETE: return {K::Fixed, extendedKey(83)};
        case SDL_SCANCODE_F11: return {K::Fixed, extendedKey(133)};
        case SDL_SCANCODE_F12: return {K::Fixed, extendedKey(134)};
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
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return {K::Fixed, extendedKey(59 + (scancode - SDL_SCANCODE_F1))};
    // Shift, Ctrl, Alt, the GUI keys, the lock keys and every other key that
    // types nothing: from the left Ctrl upwards, and the block of system keys.
    if (scancode >= SDL_SCANCODE_LCTRL || scancode == SDL_SCANCODE_CAPSLOCK ||
        scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK ||
        scancode == SDL_SCANCODE_PAUSE ||
        scancode == SDL_SCANCODE_APPLICATION || (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24))
        return {K::Modifier, {}};
    return {K::Character, {}};
}

std::optional<KeyText> keypadWithoutCharacter(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_KP_8: return extendedKey(72);
        case SDL_SCANCODE_KP_2: return extendedKey(80);
        case SDL_SCANCODE_KP_4: return extendedKey(75);
        case SDL_SCANCODE_KP_6: return extendedKey(77);
        case SDL_SCANCODE_KP_7: return extendedKey(71);
        case SDL_SCANCODE_KP_1: return extendedKey(79);
        case SDL_SCANCODE_KP_9: return extendedKey(73);
        case SDL_SCANCODE_KP_3: return extendedKey(81);
        case SDL_SCANCODE_KP_0: return extendedKey(82);
        case SDL_SCANCODE_KP_PERIOD: return extendedKey(83);
        default: return std::nullopt;  // keypad 5 has no cursor key
    }
}

bool isFullscreenToggle(SDL_Scancode scancode, Uint16 modifiers) {
    return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

bool isPictureKey(const SDL_Keysym& key) {
    if (key.scancode == SDL_SCANCODE_PRINTSCREEN) return true;
    // With Alt too it is AltGr on some systems, which types characters.
    return key.sym == SDLK_s && (key.mod & KMOD_CTRL) != 0 && (key.mod & (KMOD_ALT | KMOD_GUI)) == 0;
}

void KeyTranslator::keyDown(const SDL_KeyboardEvent& e, Output& out) {
    settle(out);
    const SDL_Scancode sc = e.keysym.scancode;
    if (isPictureKey(e.keysym)) return;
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
        case KeyDownKind::Modifier: out.keys.emplace_back(); break;
        case KeyDownKind::Character:
        case KeyDownKind::Keypad: waitingForText_ = Waiting{sc, e.keysym.sym}; break;
    }
}

void KeyTranslator::keyUp(const SDL_KeyboardEvent& e) {
    if (toggleKeyHeld_ == e.keysym.scancode) toggleKeyHeld_.reset();
}

void KeyTranslator::textInput(const SDL_TextInputEvent& e, Output& out) {
    // A character the display lacks is the key that typed it; text that came
    // without a key (an input method's) is 0, 0.
    const KeyText lacking =
        positionKey(waitingForText_ ? scanCodeOfUsage(waitingForText_->scancode) : std::nullopt);
    auto keys = textInputKeys(e.text, lacking);
    // A key that went down and typed nothing (text that was not UTF-8) still went down.
    if (keys.empty() && waitingForText_) keys.emplace_back();
    waitingForText_.reset();  // the character key's text: queue it once, from here
    for (auto& k : keys) out.keys.push_back(std::move(k));
}

void KeyTranslator::settle(Output& out) {
    if (!waitingForText_) return;
    const Waiting w = *waitingForText_;
    waitingForText_.reset();
    // No text came: a keypad key without Num Lock gives its cursor key.
    if (auto k = keypadWithoutCharacter(w.scancode)) {
        out.keys.push_back(std::move(*k));
        return;
    }
    // A key the layout gives no character (a dead key: its character comes
    // with the next key) goes down and queues nothing, as keypad 5 without
    // Num Lock does. A character key that typed nothing (with Ctrl, or the
    // second key of a dead key's sequence that makes no character) is the key.
    const bool layoutCharacter = (w.layoutKey & SDLK_SCANCODE_MASK) == 0 && w.layoutKey != SDLK_UNKNOWN;
    const auto scan = scanCodeOfUsage(w.scancode);
    out.keys.push_back(layoutCharacter && scan ? positionKey(scan) : KeyText{});
}

}  // namespace vt
