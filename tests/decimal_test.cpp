// Numbers read as std::from_chars reads them, in every build, but for those
// too small for a double, which read as the nearest one.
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
          "-1e400", "", "-", "+1", " 1", "1 ", "0x10", "-0x1p3", "inf", "-inf", "nan", "infinity", "1e",
          "1.2.3", "12a", "e5", "--1", "1,5", "0.30000000000000004", "123456789012345678901234567890"}) {
        EXPECT_EQ(parseDecimal(text), fromChars(text)) << "'" << text << "'";
    }
}

// from_chars gives up on these (out of range); they are numbers all the same.
TEST(Decimal, NumbersTooSmallForADoubleReadAsTheNearestOne) {
    EXPECT_EQ(parseDecimal("4.94e-314"), 4.94e-314);
    EXPECT_EQ(std::fpclassify(*parseDecimal("4.94e-314")), FP_SUBNORMAL);
    EXPECT_EQ(parseDecimal("4.9406564584124654e-324"), 4.9406564584124654e-324);  // the smallest
    EXPECT_EQ(parseDecimal("1e-400"), 0.0);
    const auto minusTiny = parseDecimal("-1e-400");
    ASSERT_TRUE(minusTiny.has_value());
    EXPECT_EQ(*minusTiny, 0.0);
    EXPECT_TRUE(std::signbit(*minusTiny));
    EXPECT_FALSE(parseDecimal("1e400").has_value()) << "too large is still refused";
}

}  // namespace
}  // namespace vt
