// Key scripts as the window writes them and the headless runner reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/key_script.h"

namespace vt {
namespace {

KeyText extended(int code) { return KeyText{'\0', static_cast<char>(code)}; }

struct NameCase {
    KeyText key;
    const char* name;
};

// Every key the window can give has a name that reads back as that key.
TEST(KeyNames, EveryKeyTextHasANameThatReadsBack) {
    const NameCase cases[] = {
        {"a", "a"},          {"?", "?"},          {":", ":"},           {"~", "~"},          {" ", "Space"},
        {"\x1b", "Escape"},  {"\r", "Enter"},     {"\b", "Backspace"},  {"\t", "Tab"},       {"", "Modifier"},
        {extended(72), "Up"}, {extended(80), "Down"}, {extended(59), "F1"}, {extended(68), "F10"},
        {extended(133), "F11"}, {extended(134), "F12"}, {extended(83), "Delete"},
        {KeyText(1, '\x81'), "Code129"},  // u with diaeresis in code page 437
        {KeyText(1, '\xE1'), "Code225"},  {KeyText(1, '\x7f'), "Code127"}, {KeyText(1, '\0'), "Code0"},
        {extended(0), "Scan0"},  {extended(255), "Scan255"}, {extended(76), "Scan76"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyName(c.key), c.name);
        EXPECT_EQ(parseKeyName(c.name), c.key) << c.name;
    }
    // All 256 one-byte texts and all 256 extended keys.
    for (int b = 0; b < 256; ++b) {
        for (const KeyText& k : {KeyText(1, static_cast<char>(b)), extended(b)}) {
            const auto back = parseKeyName(keyName(k));
            ASSERT_TRUE(back.has_value()) << keyName(k);
            EXPECT_EQ(*back, k) << keyName(k);
        }
    }
}

TEST(KeyNames, UnknownNamesAreRefused) {
    for (const char* name : {"", "Esc", "escape", "F13", "Code256", "Code", "Code-1", "Scan1000", "Scanx", "ab", " ",
                             "\x01", "Code12a"}) {
        EXPECT_FALSE(parseKeyName(name).has_value()) << name;
    }
}

// Show times are written with all nine decimals and read back exactly.
TEST(ShowTimes, ReadBackToTheNanosecond) {
    struct Case {
        const char* text;
        std::int64_t nanos;
    };
    for (const Case c : {Case{"0", 0}, Case{"12", 12'000'000'000}, Case{"2.5", 2'500'000'000}, Case{".5", 500'000'000},
                         Case{"7.", 7'000'000'000}, Case{"12.345678901", 12'345'678'901},
                         Case{"86399.999999999", 86'399'999'999'999}, Case{"0.000000001", 1}, Case{"1e-3", 1'000'000},
                         Case{"0.1234567894", 123'456'789}}) {
        EXPECT_EQ(parseShowTime(c.text), c.nanos) << c.text;
    }
    for (const char* bad : {"", "-1", "+1", "x", "1..2", "1.2.3", ".", "1e10", "nan", "inf", "1 "}) {
        EXPECT_FALSE(parseShowTime(bad).has_value()) << bad;
    }
    std::mt19937_64 rng(5);
    for (int i = 0; i < 1000; ++i) {
        const auto t = static_cast<std::int64_t>(rng() % (100'000ull * 1'000'000'000ull));
        EXPECT_EQ(parseShowTime(formatShowTime(t)), t) << formatShowTime(t);
    }
    EXPECT_EQ(formatShowTime(5'000'000'007), "5.000000007");
}

// A script file carries the seed and start time exactly, whether flashing was
// reduced, and the keys in order.
TEST(KeyScripts, AWrittenScriptReadsBackExactly) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200; ++i) {
        KeyScript s;
        s.seed = std::uniform_real_distribution<double>(0, 86400)(rng);
        s.startSecondsSinceMidnight = std::uniform_real_distribution<double>(0, 86400)(rng);
        s.reduceFlashing = i % 2 == 1;
        std::int64_t t = 0;
        for (int k = 0; k < 10; ++k) {
            t += static_cast<std::int64_t>(rng() % 3'000'000'000ull);
            const int b = static_cast<int>(rng() % 256);
            s.keys.push_back({t, rng() % 2 ? KeyText(1, static_cast<char>(b)) : extended(b)});
        }
        s.keys.push_back({t, ""});  // a key that typed nothing, at the same time as the last
        const KeyScript back = parseKeyScript(formatKeyScript(s));
        ASSERT_EQ(back.seed, s.seed);
        ASSERT_EQ(back.startSecondsSinceMidnight, s.startSecondsSinceMidnight);
        ASSERT_EQ(back.reduceFlashing, s.reduceFlashing);
        ASSERT_EQ(back.keys, s.keys);
    }
}

TEST(KeyScripts, EntriesMayShareALineAndCommentsAndBlankLinesAreSkipped) {
    const KeyScript s = parseKeyScript(
        "# watched on Tuesday\n"
        "\n"
        "seed 12.5\r\n"
        "  start-time\t3600\n"
        " reduce-flashing \r\n"
        "1:a 2.5:Escape\t3:?   \n"
        "   # an indented comment\n"
        "4::");
    EXPECT_EQ(s.seed, 12.5);
    EXPECT_EQ(s.startSecondsSinceMidnight, 3600.0);
    EXPECT_TRUE(s.reduceFlashing);
    EXPECT_EQ(s.keys, (std::vector<ScriptedKey>{{1'000'000'000, "a"},
                                                {2'500'000'000, "\x1b"},
                                                {3'000'000'000, "?"},
                                                {4'000'000'000, ":"}}));
    const KeyScript none = parseKeyScript("");
    EXPECT_FALSE(none.seed.has_value());
    EXPECT_FALSE(none.reduceFlashing);
    EXPECT_TRUE(none.keys.empty());
}

// A bad line names its number, and says what was wrong in one line.
TEST(KeyScripts, ABadLineIsNamedByItsNumber) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"1:a\n2:NoSuchKey\n", 2, "unknown key"},
        {"# c\n\n1:a x:b\n", 3, "'x:b'"},
        {"seed\n", 1, "'seed'"},
        {"seed twelve\n", 1, "bad seed 'twelve'"},
        {"1:a\nstart-time 90000\n", 2, "start-time"},
        {"1:a\nstart-time -1\n", 2, "start-time"},
        {"1:a\n\n\n-1:a\n", 4, "'-1:a'"},
        {"1:\x01\n", 1, "\\x01"},
        {"1:a\nreduce-flashing now\n", 2, "'reduce-flashing'"},
    };
    for (const auto& c : cases) {
        try {
            parseKeyScript(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const KeyScriptError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(std::strchr(e.what(), '\n'), nullptr) << e.what();
        }
    }
}

// The outcome of reading a script: its settings and keys, or the error's line and text.
std::string outcome(const std::function<KeyScript()>& read) {
    try {
        const KeyScript s = read();
        std::string out = "seed " + (s.seed ? std::to_string(*s.seed) : "-") + " start " +
                          (s.startSecondsSinceMidnight ? std::to_string(*s.startSecondsSinceMidnight) : "-");
        for (const auto& k : s.keys) out += " " + formatShowTime(k.atNanos) + ":" + keyName(k.text);
        return out;
    } catch (const KeyScriptError& e) {
        return "line " + std::to_string(e.line()) + ": " + e.what();
    }
}

// A file read a piece at a time, the pieces cut anywhere (in a line break,
// in a byte-order mark), reads as its whole text does.
TEST(KeyScripts, AScriptReadInPiecesReadsAsItsWholeText) {
    const std::string texts[] = {
        "# watched\nseed 12.5\r\nstart-time 3600\n1:a 2.5:Escape\t3:?\n\n4::",
        "\xEF\xBB\xBF" "1:a\n2:b\n",
        "1:a\n\n2:NoSuchKey 3:a\n",
        "1:a\n2:b\n86400.000000001:c\n",
        "seed 1\nseed 2\n\n\n\n",
        "\n\n\n",
        "",
    };
    const ShowTimeLimit day{86'400 * kNanosPerSecond, "too late"};
    std::mt19937 rng(3);
    for (const std::string& text : texts) {
        const std::string whole = outcome([&] { return parseKeyScript(text, day); });
        for (int round = 0; round < 50; ++round) {
            const std::string pieces = outcome([&] {
                KeyScriptReader reader(day);
                for (std::size_t at = 0; at < text.size();) {
                    const std::size_t n = std::min<std::size_t>(rng() % 4, text.size() - at);
                    reader.feed(std::string_view(text).substr(at, n));  // pieces of no bytes too
                    at += n;
                }
                return reader.finish();
            });
            ASSERT_EQ(pieces, whole) << text;
        }
    }
}

// Only the start of a file may have a byte-order mark; the times a limit
// allows, and not one nanosecond more.
TEST(KeyScripts, AMarkOnlyAtTheStartAndTimesUpToTheLimit) {
    EXPECT_EQ(parseKeyScript("\xEF\xBB\xBF" "1:a\n").keys, (std::vector<ScriptedKey>{{kNanosPerSecond, "a"}}));
    EXPECT_EQ(parseKeyScript("\xEF\xBB\xBF" "# only a comment\n").keys.size(), 0u);
    EXPECT_EQ(outcome([] { return parseKeyScript("1:a\n\xEF\xBB\xBF" "2:a\n"); }),
              "line 2: bad entry '\\uFEFF2:a': expected T:KEY with T in seconds");
    EXPECT_EQ(outcome([] { return parseKeyScript("\xEF\xBB\xBF\xEF\xBB\xBF" "1:a\n"); }),
              "line 1: bad entry '\\uFEFF1:a': expected T:KEY with T in seconds");
    const ShowTimeLimit limit{10 * kNanosPerSecond, "more than ten seconds"};
    EXPECT_EQ(parseKeyScript("10:a 10.000000000:b\n", limit).keys.size(), 2u);
    EXPECT_EQ(outcome([&] { return parseKeyScript("1:a\n10.000000001:b", limit); }),
              "line 2: bad entry '10.000000001:b': more than ten seconds");
    EXPECT_EQ(parseKeyEntries("3:a 10:b", limit).size(), 2u);
    EXPECT_THROW(parseKeyEntries("3:a 11:b", limit), KeyScriptError);
}

}  // namespace
}  // namespace vt
