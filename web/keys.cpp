#include "web/keys.h"

#include <array>

#include "platform/key_positions.h"
#include "platform/key_script.h"
#include "platform/typed_keys.h"

namespace vt {

namespace {

// The page's names of keys that key scripts name otherwise, older browsers' included.
std::string_view scriptName(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kAliases{{
        {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
        {"Esc", "Escape"}, {"Del", "Delete"},
    }};
    for (const auto& [page, script] : kAliases)
        if (page == key) return script;
    return key;
}

// Keys that type nothing and still go down for the show, as a modifier alone does.
bool typesNothing(std::string_view key) {
    static constexpr std::array<std::string_view, 20> kNames{
        "Shift",  "Control", "Alt",        "AltGraph",   "Meta",       "OS",    "Super",
        "Hyper",  "Fn",      "FnLock",     "CapsLock",   "NumLock",    "ScrollLock", "SymbolLock",
        "Symbol", "Pause",   "ContextMenu", "Dead",      "Process",    "Unidentified"};
    for (auto n : kNames)
        if (n == key) return true;
    return false;
}

}  // namespace

WebKeyMeaning webKeyMeaning(const WebKeyEvent& e) {
    using U = WebKeyUse;
    const std::string_view key = e.key;
    if (key == "PrintScreen") return {U::SavePicture, {}};
    if (e.ctrl && !e.alt && !e.meta && (key == "s" || key == "S")) return {U::SavePicture, {}};
    if (e.alt && !e.ctrl && !e.meta && key == "Enter") return {U::FullScreen, {}};
    if (typesNothing(key)) return {U::KeyDown, {}};
    if (characterCount(key) == 1) {
        // Ctrl and Alt together is AltGr on some systems: it types characters.
        if (e.meta || (e.ctrl != e.alt)) return {U::Browser, {}};
        // A character the display does not have: the key that typed it.
        return {U::Show, textInputKeys(key, positionKey(scanCodeOfDomCode(e.code))).front()};
    }
    if (e.ctrl || e.alt || e.meta) return {U::Browser, {}};
    // Reload, full screen and the developer tools stay the browser's.
    if (key == "F5" || key == "F11" || key == "F12") return {U::Browser, {}};
    const std::string_view name = scriptName(key);
    // Key script names that are not names of keys on a page.
    if (name == "Space" || name == "Modifier" || name.starts_with("Code") || name.starts_with("Scan"))
        return {U::Browser, {}};
    if (auto text = parseKeyName(name); text && name.size() > 1) return {U::Show, *text};
    return {U::Browser, {}};
}

int encodeWebKey(const WebKeyMeaning& m) {
    int code = 0;
    if (m.text.size() == 1) code = static_cast<unsigned char>(m.text[0]);
    if (m.text.size() == 2) code = 256 + static_cast<unsigned char>(m.text[1]);
    return static_cast<int>(m.use) * 1024 + code;
}

WebKeyMeaning decodeWebKey(int code) {
    const auto use = static_cast<WebKeyUse>(code / 1024);
    const int k = code % 1024;
    if (use != WebKeyUse::Show) return {use, {}};
    if (k < 256) return {use, KeyText(1, static_cast<char>(k))};
    return {use, extendedKey(k - 256)};
}

}  // namespace vt
