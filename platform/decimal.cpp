#include "platform/decimal.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vt {

std::optional<double> parseDecimal(std::string_view text) {
    const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
    // What strtod takes and from_chars does not: blanks, a plus sign, hexadecimal.
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.')) return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return std::nullopt;
    const std::string copy(text);  // strtod wants the end of the text marked
    char* end = nullptr;
    // Too small a number reads as the nearest there is (a subnormal, or 0),
    // though strtod calls that a range error too; too large a one is refused.
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace vt
