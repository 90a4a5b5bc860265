#pragma once
// Names and values from the user, shown in messages that must stay one line.
#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// The most characters of a value that a message quotes; a longer one is cut.
inline constexpr std::size_t kMostQuotedChars = 80;

// `text` with whatever a terminal would not show as itself written out:
// control characters as \n, \t, \r or \xHH, bytes that are no UTF-8 as \xHH,
// and characters that are invisible or turn the line around (a byte-order
// mark, the zero-width and direction marks) as \uHHHH.
std::string printable(std::string_view text);

// printable(text), cut with "…" after kMostQuotedChars characters: a value
// as a one-line message shows it.
std::string shortPrintable(std::string_view text);

// shortPrintable(text) in single quotes.
std::string quote(std::string_view text);

}  // namespace vt
