#pragma once
// Names and values from the user, shown in messages that must stay one line.
#include <string>
#include <string_view>

namespace vt {

// `text` with its control characters written as \n, \t, \r or \xHH.
std::string printable(std::string_view text);

// printable(text) in single quotes.
std::string quote(std::string_view text);

}  // namespace vt
