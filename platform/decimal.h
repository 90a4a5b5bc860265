#pragma once
// A finite number written in decimal ("12", "-0.5", "4.3e2"), the way
// std::from_chars reads it: no blanks, no plus sign, no hexadecimal, nothing
// after it; but a number too small for a double reads as the nearest one
// (4.94e-314 as that subnormal, 1e-400 as 0), where from_chars gives up.
// (The web build's C++ library has no from_chars for doubles.)
#include <optional>
#include <string_view>

namespace vt {

std::optional<double> parseDecimal(std::string_view text);

}  // namespace vt
