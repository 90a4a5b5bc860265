#pragma once
// A finite number written in decimal ("12", "-0.5", "4.3e2"), the way
// std::from_chars reads it: no blanks, no plus sign, no hexadecimal, nothing
// after it. (The web build's C++ library has no from_chars for doubles.)
#include <optional>
#include <string_view>

namespace vt {

std::optional<double> parseDecimal(std::string_view text);

}  // namespace vt
