#pragma once
// Where a key is on the keyboard, as the PC's scan code of that position.
// A key whose character the display's set lacks (ą, č, ř, ś, ...) still goes
// down as a key of the show: 0 followed by the scan code of its position, the
// code the keyboard itself sends for it (the 1 key 2, Q 16, A 30, the key
// left of Z on ISO keyboards 86). Backends name the position their own way:
// the window by USB usage (SDL's scancodes are those), the web page by
// KeyboardEvent.code.
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace vt {

// The scan code of a key that types characters, by its USB usage (keyboard
// page); nothing for a key not among them.
std::optional<int> scanCodeOfUsage(int usage);
// The same by KeyboardEvent.code ("KeyA", "Digit1", "IntlBackslash", ...).
std::optional<int> scanCodeOfDomCode(std::string_view code);

// The key for a character the display lacks, typed on the key of `scanCode`;
// 0, 0 when it is not known which key typed it (an input method's text).
inline KeyText positionKey(std::optional<int> scanCode) { return extendedKey(scanCode.value_or(0)); }

}  // namespace vt
