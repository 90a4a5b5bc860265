#pragma once
// What a key going down in a web page means: a KeyboardEvent's `key` (the
// character typed, on whatever layout, or the key's name) and its modifiers.
// The rules are the window's: characters give their one-byte code, named keys
// the code or the 0 and scan code they have in key scripts, a character the
// display lacks 0 and the scan code of its key's position (`code`,
// key_positions.h), a modifier alone goes down and queues nothing. A dead
// key goes down too; the key that completes its character brings that
// character, once. The browser keeps its own keys (F5, F11, F12,
// anything with Ctrl, Alt or Meta); the page keeps Alt+Enter (full screen),
// Ctrl+S and Print Screen (save the picture).
#include <string_view>

#include "platform/platform.h"

namespace vt {

enum class WebKeyUse {
    Show,        // a key for the show; the page keeps the browser from acting on it
    KeyDown,     // goes down for the show, queues nothing; the browser still acts on it
    Browser,     // the browser's or the system's own: not the show's
    FullScreen,  // the page's full-screen toggle
    SavePicture, // the page's "Print Screen": the picture as a PNG
};

struct WebKeyEvent {
    std::string_view key;  // KeyboardEvent.key, as UTF-8
    bool ctrl = false, alt = false, meta = false;
    std::string_view code = {};  // KeyboardEvent.code: where the key is ("Digit1")
};

struct WebKeyMeaning {
    WebKeyUse use = WebKeyUse::Browser;
    KeyText text;  // for Show
    friend bool operator==(const WebKeyMeaning&, const WebKeyMeaning&) = default;
};

WebKeyMeaning webKeyMeaning(const WebKeyEvent& e);

// A meaning as one number for the page's script, and back: use * 1024 plus,
// for Show, the key's code (a byte, or 256 + the scan code of an extended key).
int encodeWebKey(const WebKeyMeaning& m);
WebKeyMeaning decodeWebKey(int code);

}  // namespace vt
