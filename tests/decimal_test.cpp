// Numbers read as std::from_chars reads them, in every build.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "platform/decimal.h"

namespace vt {
namespace {

// from_chars itself, where the library has it for doubles: the rule.
std::optional<double> fromChars(std::string_view text) {
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

TEST(Decimal, ReadsWhatFromCharsReads) {
    for (std::string_view text :
         {"0", "12", "-3", "2.5", ".5", "5.", "-0.25", "4.3e2", "1E-3", "43200.12109375", "0.1", "1e308", "1e309",
          "-1e400", "1e-400", "", "-", "+1", " 1", "1 ", "0x10", "-0x1p3", "inf", "-inf", "nan", "infinity", "1e",
          "1.2.3", "12a", "e5", "--1", "1,5", "0.30000000000000004", "123456789012345678901234567890"}) {
        EXPECT_EQ(parseDecimal(text), fromChars(text)) << "'" << text << "'";
    }
}

}  // namespace
}  // namespace vt
