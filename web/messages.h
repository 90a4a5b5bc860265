#pragma once
// The page's lines for the viewer, in the page's language (Lithuanian): one
// line each, at most kLongestMessage characters, a long value cut with "…".
#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

inline constexpr std::size_t kLongestMessage = 120;

// `text` (UTF-8) in at most `letters` characters: cut, with "…" as its last, when longer.
std::string cutToLetters(std::string_view text, std::size_t letters);

// A page address's parameter that is no number (seed), no time of day (start-time)
// or holds a line break.
std::string badParameterMessage(std::string_view name, std::string_view value);
// An entry of keys= that is not T:KEY with a key the show knows.
std::string badKeyEntryMessage(std::string_view entry);
// The show stopped on an error of its own (its English text goes to the console).
std::string showStoppedMessage();

}  // namespace vt
