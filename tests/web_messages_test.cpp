// The page's lines for the viewer: Lithuanian, one line, at most 120
// characters (not bytes), the value at fault cut with "…" so that the
// sentence around it stays whole.
#include <gtest/gtest.h>

#include <string>

#include "web/messages.h"

namespace vt {
namespace {

std::size_t letters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(WebMessages, TextIsCutByCharactersWithAnEllipsis) {
    struct Case {
        std::string text;
        std::size_t most;
        std::string cut;
    };
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "ab…"},
        {"ąčęėįšųūž", 9, "ąčęėįšųūž"},  // nine letters in eighteen bytes: not cut
        {"ąčęėįšųūž", 4, "ąčę…"},       // never inside a letter
        {"", 0, ""},
        {"a", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cutToLetters(c.text, c.most), c.cut) << c.text << " in " << c.most;
}

TEST(WebMessages, AValueOfAnyLengthGivesOneLineOfAtMost120Characters) {
    const std::string huge = std::string(100000, 'x') + "\nmore";
    const std::string lines[] = {
        badParameterMessage("seed", huge),
        badParameterMessage("start-time", "ėėė" + huge),
        badParameterMessage("keys", "1:a\n2:b"),
        badKeyEntryMessage(huge),
        badKeyEntryMessage("2:nėra"),
        showStoppedMessage(),
    };
    for (const auto& line : lines) {
        EXPECT_LE(letters(line), kLongestMessage) << line;
        EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
    }
    // The sentence stays whole around the value it cuts.
    EXPECT_EQ(lines[0].rfind("Adreso parametras seed „xxx", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("x…“ netinka: reikia skaičiaus"), std::string::npos) << lines[0];
    EXPECT_EQ(letters(lines[0]), kLongestMessage);
    EXPECT_EQ(lines[4], "Adreso parametro keys įrašas „2:nėra“ netinka: reikia LAIKAS:KLAVIŠAS, pvz. 2:a arba 18:Escape.");
}

}  // namespace
}  // namespace vt
