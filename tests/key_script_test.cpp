// Key scripts as the window writes them and the headless runner reads them.
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
}  // namespace vt
