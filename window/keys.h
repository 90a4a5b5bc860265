#pragma once
// How the window's keyboard events become the show's key texts.
//
// Character keys give the byte of the character typed, taken from text input
// so that every layout works; keys without a character give 0 and the PC scan
// code. A character the display lacks (ą on a Lithuanian layout), and a
// character key that types nothing at all (Ctrl+A), give 0 and the scan code
// of the key's position (key_positions.h): any key is a key. A dead key
// waits for the key that completes its character, which counts once. The
// rules are plain functions of SDL's key data so that they can be tested
// without a display.
#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vt {

// What a key going down means before any text input is seen.
enum class KeyDownKind {
    Fixed,     // Escape, Enter, the cursor block, F1..F12: its text is known at once
    Modifier,  // Shift, Ctrl, Alt, the lock keys and the like: goes down, queues nothing
    Character, // a key that types a character: its text comes from text input
    Keypad,    // keypad digit or point: a character with Num Lock on, a cursor key without
};

struct KeyDownMeaning {
    KeyDownKind kind = KeyDownKind::Character;
    KeyText text;  // for Fixed
};

KeyDownMeaning keyDownMeaning(SDL_Scancode scancode);

// The cursor-block key of a keypad key when it typed no character (Num Lock off).
std::optional<KeyText> keypadWithoutCharacter(SDL_Scancode scancode);

// Alt+Enter: the fullscreen toggle, never a key of the show.
bool isFullscreenToggle(SDL_Scancode scancode, Uint16 modifiers);
// The keys that save the picture shown: Print Screen, and Ctrl+S (by the
// layout's letter) as in the web page, which desktops leave to the program.
// The window keeps them: never a key of the show, not even one that goes
// down (the Ctrl of a Ctrl+S has gone down already, as the Alt of Alt+Enter).
bool isPictureKey(const SDL_Keysym& key);

// Turns the window's keyboard events, in order, into key texts. A character
// key waits for its text input event, which SDL sends right after it; when
// none came (a keypad key with Num Lock off, a dead key, a key with Ctrl) it
// is settled when the next event arrives or when the events of one pump are
// all read.
class KeyTranslator {
public:
    struct Output {
        // Keys that went down, in order, repeats included: each its key text,
        // or an empty text for one that types nothing (a modifier alone).
        std::vector<KeyText> keys;
        bool toggleFullscreen = false;
    };

    void keyDown(const SDL_KeyboardEvent& e, Output& out);
    void keyUp(const SDL_KeyboardEvent& e);
    void textInput(const SDL_TextInputEvent& e, Output& out);
    // Any other event, and the end of a batch of events.
    void settle(Output& out);

private:
    struct Waiting {
        SDL_Scancode scancode;
        SDL_Keycode layoutKey;  // what the layout puts on the key (keysym.sym)
    };
    std::optional<Waiting> waitingForText_;
    // The Enter key of an Alt+Enter while it is held: its repeats belong to
    // the toggle even when Alt is let go first.
    std::optional<SDL_Scancode> toggleKeyHeld_;
};

}  // namespace vt
