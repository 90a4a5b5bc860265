// The command-line parser that every program shares, on a table of its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "vt_version.h"

namespace vt::cli {
namespace {

// Parses `args` (without the program name) against a small table that
// records every option applied as "name=value".
struct Rig {
    // Grows in the order the handlers run and is not emptied by parseArgs, so a test that parses
    // twice with one Rig sees the entries of both calls.
    std::vector<std::string> applied;
    // The handlers capture `this`, so a Rig has to stay where it was built: in a copy they would
    // still append to the first one's list. A null placeholder makes an option a flag, whose
    // handler gets an empty value, hence "quiet=". The trailing true lets --shot be given more
    // than once; a second --seed is refused. The position in the table matters too, as the help
    // test reaches --shot by its index.
    std::vector<Option> options{
        {"seed", 0, "VALUE", "the seed", [this](std::string_view v) { applied.push_back("seed=" + std::string(v)); }},
        {"shot", 's', "T:FILE", "a shot", [this](std::string_view v) { applied.push_back("shot=" + std::string(v)); },
         true},
        {"start-time", 0, "HH:MM:SS", "the start",
         [this](std::string_view v) { applied.push_back("start-time=" + std::string(v)); }},
        {"quiet", 'q', nullptr, "say less", [this](std::string_view v) { applied.push_back("quiet=" + std::string(v)); }},
        {"strict", 0, nullptr, "refuse odd values",
         [](std::string_view v) {
             // A flag's value is empty, so giving --strict throws. This shows that a UsageError
             // from a handler reaches the caller of parse with its message.
             if (v.empty()) throw UsageError("--strict is refused here");
         }},
    };

    // Taken by value: argv needs writable characters, and the strings must outlive the call to
    // parse.
    Request parseArgs(std::vector<std::string> args) {
        // Has to come before the pointers are collected, since inserting moves the strings and
        // would leave earlier pointers dangling.
        args.insert(args.begin(), "prog");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // Ends argv with a null pointer, as main receives it. The count passed on is taken from
        // args, so it includes "prog" but not this null.
        argv.push_back(nullptr);
        return parse(static_cast<int>(args.size()), argv.data(), options);
    }
};

// One accepted command line. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. The applied list counts for Help and Version as well: -qh yields
// "quiet=" before the help request.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    Request request;
    std::vector<std::string> applied;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase; a failure then prints the case's name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parses : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parses, AppliesTheOptionsInOrder) {
    const ParseCase& c = GetParam();
    Rig rig;
    EXPECT_EQ(rig.parseArgs(c.args), c.request);
    EXPECT_EQ(rig.applied, c.applied);
}

// A prefix counts once it fits a single option: --se can only be --seed, and --sta only
// --start-time, because --strict parts from it at the third letter. In -qs the flag q takes no
// value, so s is read next and takes the following argument. Parsing stops at --help, so the
// unknown --frobnicate behind it is not reported.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Parses,
    ::testing::Values(
        ParseCase{"Nothing", {}, Request::Run, {}},
        ParseCase{"ValueAfter", {"--seed", "3"}, Request::Run, {"seed=3"}},
        ParseCase{"ValueJoined", {"--seed=3"}, Request::Run, {"seed=3"}},
        ParseCase{"EmptyValueJoined", {"--seed="}, Request::Run, {"seed="}},
        ParseCase{"UnambiguousPrefix", {"--se", "3", "--sta=12:00:00"}, Request::Run, {"seed=3", "start-time=12:00:00"}},
        ParseCase{"ShortWithValueAfter", {"-s", "2:a.png"}, Request::Run, {"shot=2:a.png"}},
        ParseCase{"ShortWithValueJoined", {"-s2:a.png"}, Request::Run, {"shot=2:a.png"}},
        ParseCase{"ShortsClustered", {"-qs", "1:b.png"}, Request::Run, {"quiet=", "shot=1:b.png"}},
        ParseCase{"RepeatedInOrder", {"--quiet", "--shot", "1:a.png", "-s", "2:b.png", "-q"}, Request::Run,
                  {"quiet=", "shot=1:a.png", "shot=2:b.png", "quiet="}},
        ParseCase{"ValueThatLooksLikeAnOption", {"--seed", "-1"}, Request::Run, {"seed=-1"}},
        ParseCase{"DoubleDashAtTheEnd", {"--seed", "1", "--"}, Request::Run, {"seed=1"}},
        ParseCase{"Help", {"--help"}, Request::Help, {}},
        ParseCase{"HelpShort", {"-h"}, Request::Help, {}},
        ParseCase{"HelpPrefix", {"--hel"}, Request::Help, {}},
        ParseCase{"HelpInAShortCluster", {"-qh"}, Request::Help, {"quiet="}},
        ParseCase{"HelpBeforeABadOption", {"--seed", "1", "--help", "--frobnicate"}, Request::Help, {"seed=1"}},
        ParseCase{"Version", {"--version"}, Request::Version, {}},
        ParseCase{"VersionShort", {"-V"}, Request::Version, {}},
        ParseCase{"VersionPrefix", {"--vers"}, Request::Version, {}}),
    [](const auto& p) { return std::string(p.param.name); });

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    // Fragments, not the whole message; each must occur somewhere in it.
    std::vector<std::string> named;  // each is in the message
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refuses, WithOneLineNamingTheArgument) {
    const RefusedCase& c = GetParam();
    Rig rig;
    try {
        rig.parseArgs(c.args);
        // Reached only if parseArgs did not throw. An exception of another type passes the handler
        // below and fails the test through GoogleTest.
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        for (const auto& n : c.named) EXPECT_NE(message.find(n), std::string::npos) << n << " in: " << message;
    }
}

// --s fits four options and is refused with all of them named, while --sh fits --shot alone and so
// gets as far as its missing value. Prefixes are resolved before repeats are noticed: --seed 1 and
// --se=2 count as the same option given twice, even with a -s between them.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Refuses,
    ::testing::Values(RefusedCase{"UnknownLong", {"--frobnicate"}, {"unknown option '--frobnicate'"}},
                      RefusedCase{"UnknownLongWithValue", {"--frob=1"}, {"unknown option '--frob=1'"}},
                      RefusedCase{"UnknownShort", {"-x"}, {"unknown option '-x'"}},
                      RefusedCase{"UnknownInAShortCluster", {"-qx"}, {"unknown option '-x'"}},
                      RefusedCase{"AmbiguousPrefix", {"--s", "1"}, {"'--s' is ambiguous", "--seed", "--shot", "--start-time", "--strict"}},
                      RefusedCase{"AmbiguousWithValue", {"--s=1"}, {"'--s=1' is ambiguous"}},
                      RefusedCase{"MissingValueLong", {"--seed"}, {"--seed needs a value"}},
                      RefusedCase{"MissingValuePrefix", {"--sh"}, {"--shot needs a value"}},
                      RefusedCase{"MissingValueShort", {"-s"}, {"--shot needs a value"}},
                      RefusedCase{"ValueForAFlag", {"--quiet=yes"}, {"--quiet takes no value", "'--quiet=yes'"}},
                      RefusedCase{"ValueForHelp", {"--help=me"}, {"--help takes no value"}},
                      RefusedCase{"Operand", {"extra"}, {"unexpected argument 'extra'"}},
                      RefusedCase{"OperandAmongOptions", {"-q", "extra", "--seed", "1"}, {"'extra'"}},
                      RefusedCase{"OptionAfterDoubleDash", {"--", "--seed", "1"}, {"unexpected argument '--seed'"}},
                      RefusedCase{"RefusedByTheOption", {"--strict"}, {"--strict is refused here"}},
                      // A second value would replace the first without a word; --shot may be repeated.
                      RefusedCase{"ValueGivenTwice", {"--seed", "1", "-s", "2:a.png", "--se=2"},
                                  {"--seed given twice, '1' and '2': it takes one value"}},
                      RefusedCase{"ValueGivenTwiceTheSame", {"--seed=1", "--seed=1"}, {"--seed given twice"}},
                      // Quoted as every value is: printable, one line.
                      RefusedCase{"ControlCharactersInAnUnknownOption", {"--frob\n\x1b[2J"},
                                  {"unknown option '--frob\\n\\x1B[2J'"}},
                      RefusedCase{"ControlCharactersInAnOperand", {"a\rb"}, {"unexpected argument 'a\\rb'"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CommandLine, WholeNumbersWithinTheirRange) {
    EXPECT_EQ(wholeNumber("jobs", "1", 1, 64), 1);
    EXPECT_EQ(wholeNumber("jobs", "64", 1, 64), 64);
    EXPECT_EQ(wholeNumber("from", "4294967295", 0, 4294967295L), 4294967295L);
    // Just outside both ends, then signs, trailing or leading characters, an empty value and a
    // fraction. The last has twenty digits and is too large for a 64-bit integer, so it tests the
    // conversion itself and not only the range check.
    for (const char* bad : {"0", "65", "-1", "+3", "3x", "", " 3", "1.5", "99999999999999999999"}) {
        try {
            wholeNumber("jobs", bad, 1, 64);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("bad --jobs value '") + bad +
                                                 "': expected a whole number from 1 to 64");
        }
    }
}

TEST(CommandLine, EachParseStartsAfresh) {
    Rig rig;
    EXPECT_THROW(rig.parseArgs({"-q", "--frobnicate", "--seed", "9"}), UsageError);
    // The refused parse may already have applied -q, and that entry would otherwise stand in front
    // of those compared below.
    rig.applied.clear();
    EXPECT_EQ(rig.parseArgs({"--seed", "1", "-qs", "2:a.png"}), Request::Run);
    EXPECT_EQ(rig.parseArgs({"-s", "3:b.png"}), Request::Run);
    EXPECT_EQ(rig.applied, (std::vector<std::string>{"seed=1", "quiet=", "shot=2:a.png", "shot=3:b.png"}));
}

TEST(CommandLine, HelpListsEveryOptionWithinEightyColumns) {
    Rig rig;
    // Index 1 is --shot in the Rig's table.
    rig.options[1].help =
        "a help text long enough that it has to be wrapped onto two or more lines under the column of help texts";
    const Program program{"prog", "[options]", "Does things.", "Notes after the options.\n"};
    const std::string text = helpText(program, rig.options);
    EXPECT_EQ(text.rfind("usage: prog [options]\nDoes things.\n\n", 0), 0u) << text;
    // Help texts start after 24 characters. "  -s, --shot T:FILE" takes 19 and is padded, whereas
    // "      --start-time HH:MM:SS" takes 27, so its help moves to the next line.
    for (const char* line : {"      --seed VALUE      the seed\n", "  -s, --shot T:FILE     a help text long",
                             "wrapped onto\n                        two or more", "      --start-time HH:MM:SS\n                        the start\n",
                             "  -q, --quiet           say less\n", "  -h, --help            show this text and exit\n",
                             "  -V, --version         show the version and exit\n\nNotes after the options.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // getline has removed the newline, so the size is the line's width for this plain ASCII
        // text.
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_FALSE(line.ends_with(" ")) << "'" << line << "'";
    }
}

TEST(CommandLine, VersionGivesTheVersionAndTheLicence) {
    const Program program{"prog", "", "", ""};
    const std::string text = versionText(program);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The newline in it makes sure nothing follows the version on the first line.
    EXPECT_EQ(text.rfind(std::string("prog ") + VT_VERSION + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("Copyright (c) 2026 the Vantorelisas developers\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MIT licence"), std::string::npos) << text;
}

}  // namespace
}  // namespace vt::cli
