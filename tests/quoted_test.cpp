// Values from the user as messages show them: one line, printable, short.
#include <gtest/gtest.h>

#include <string>

#include "platform/quoted.h"

namespace vt {
namespace {

// One value and the exact text expected for it, quotes included; the first field names the case in
// a failure.
struct QuoteCase {
    const char* what;
    std::string text;
    std::string shown;
};

TEST(Quote, ShowsEveryValueAsOnePrintableLine) {
    const std::string a40(40, 'a'), b39(39, 'b'), c80(80, 'c');
    // Literals are split after some hex escapes because a following letter such as b would be read
    // as another hex digit. The control character case gives its length, 6, since it holds a NUL
    // that would otherwise end it.
    const QuoteCase cases[] = {
        {"plain", "show.gif", "'show.gif'"},
        {"empty", "", "''"},
        {"line breaks and tabs", "1\n2\r3\t4", "'1\\n2\\r3\\t4'"},
        {"other control characters", std::string("\x1b[2J\0\x7f", 6), "'\\x1B[2J\\x00\\x7F'"},
        {"UTF-8 as itself", "Ketvirta dalis \xC4\x85\xC5\xBE", "'Ketvirta dalis \xC4\x85\xC5\xBE'"},
        {"a byte that is no UTF-8", "a\xFF" "b", "'a\\xFFb'"},
        {"a cut UTF-8 character", "x\xC4", "'x\\xC4'"},
        {"an overlong encoding", "\xC0\xAF", "'\\xC0\\xAF'"},
        {"an encoded surrogate", "\xED\xA0\x80", "'\\xED\\xA0\\x80'"},
        {"a byte-order mark", "\xEF\xBB\xBF" "1:a", "'\\uFEFF1:a'"},
        {"a right-to-left override", "a\xE2\x80\xAE" "gnp.exe", "'a\\u202Egnp.exe'"},
        {"a zero-width space", "a\xE2\x80\x8B" "b", "'a\\u200Bb'"},
        {"a C1 control", "a\xC2\x9B" "b", "'a\\u009Bb'"},
        {"eighty characters, whole", c80, "'" + c80 + "'"},
        {"eighty-one, cut in the middle", a40 + "X" + b39 + "b", "'" + a40 + "…" + b39 + "'"},
        {"ten million", std::string(10'000'000, 'z'), "'" + std::string(40, 'z') + "…" + std::string(39, 'z') + "'"},
        // Never half an escape or half a character at the cut.
        {"escapes at the cut", std::string(39, 'a') + std::string(10, '\n') + std::string(30, 'b') + "\n" + b39,
         "'" + std::string(39, 'a') + "…" + b39 + "'"},
    };
    // The limit is 80 characters between the quotes. At 81, the first 40 and last 39 stay around
    // the ellipsis, again 80 in all. With an escape at the cut the head stops at 39, as the two
    // characters of \n no longer fit.
    for (const QuoteCase& c : cases) EXPECT_EQ(quote(c.text), c.shown) << c.what;
    // ą is two bytes and one character: the cut counts characters.
    std::string wide;
    // 50 of these and 50 e make 100 characters in 150 bytes. A head cut at 40 bytes would keep
    // only 20 of them, not the 40 expected.
    for (int i = 0; i < 50; ++i) wide += "\xC4\x85";
    wide += std::string(50, 'e');
    std::string head, tail(39, 'e');
    for (int i = 0; i < 40; ++i) head += "\xC4\x85";
    EXPECT_EQ(quote(wide), "'" + head + "…" + tail + "'");
}

// Escaping alone neither cuts nor adds quotes: 300 letters and a line break come out as 302
// characters. The short form also leaves the quotes off.
TEST(Quote, PrintableKeepsAllOfALongValue) {
    const std::string long300(300, 'p');
    EXPECT_EQ(printable(long300 + "\n"), long300 + "\\n");
    EXPECT_EQ(shortPrintable("a\tb"), "a\\tb");
}

}  // namespace
}  // namespace vt
