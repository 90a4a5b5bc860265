// --help, --version and bad arguments of each program as built, run as child
// processes: what a person typing them meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_folder.h"
#include "vt_version.h"

namespace vt {
namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"vantorelisas-headless", VT_HEADLESS_PROGRAM},
    {"vantorelisas-sweep", VT_SWEEP_PROGRAM},
    {"ellipse-rounding-check", VT_ELLIPSE_CHECK_PROGRAM},
#ifdef VT_SHOW_PROGRAM
    {"vantorelisas", VT_SHOW_PROGRAM},
    {"vantorelisas-window-floor", VT_WINDOW_FLOOR_PROGRAM},
#endif
};

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    const char* stdoutTo;  // nullptr: collected
    int status;
    const char* outStart;  // stdout starts with this, after the program's name
    const char* errHas;    // the one line on stderr has this; nullptr: stderr is empty
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class EveryProgram : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EveryProgram, AnswersAsPeopleExpect) {
    const CommandCase& c = GetParam();
    testing::TempFolder folder{"vt-command-line"};
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const auto r = testing::runProgram(p.path, c.args, folder.path,
                                           c.stdoutTo ? std::optional<std::string>(c.stdoutTo) : std::nullopt);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.outStart != nullptr) {
            std::string start = c.outStart;
            start.replace(start.find('@'), 1, p.name);
            EXPECT_EQ(r.out.rfind(start, 0), 0u) << r.out;
        } else {
            EXPECT_EQ(r.out, "");
        }
        if (c.errHas != nullptr) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_LT(r.err.size(), 200u) << r.err;
            EXPECT_EQ(r.err.rfind(std::string(p.name) + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

// In outStart, "@" stands for the program's name.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, EveryProgram,
    ::testing::Values(
        CommandCase{"Help", {"--help"}, nullptr, 0, "usage: @ [options]\n", nullptr},
        CommandCase{"HelpShort", {"-h"}, nullptr, 0, "usage: @ [options]\n", nullptr},
        CommandCase{"HelpPrefix", {"--hel"}, nullptr, 0, "usage: @ [options]\n", nullptr},
        CommandCase{"Version", {"--version"}, nullptr, 0, "@ " VT_VERSION "\nCopyright", nullptr},
        CommandCase{"VersionShort", {"-V"}, nullptr, 0, "@ " VT_VERSION "\n", nullptr},
        CommandCase{"HelpToAFullDisk", {"--help"}, "/dev/full", 1, nullptr, "cannot write to standard output"},
        CommandCase{"VersionToAFullDisk", {"--version"}, "/dev/full", 1, nullptr, "cannot write to standard output"},
        CommandCase{"UnknownOption", {"--frobnicate"}, nullptr, 2, nullptr, "unknown option '--frobnicate'"},
        CommandCase{"Operand", {"--", "--help"}, nullptr, 2, nullptr, "unexpected argument '--help'"},
        // Every program quotes what it was given the same way: printable, one line, short.
        CommandCase{"ControlCharacters", {"--fr\x1b[2Job\n"}, nullptr, 2, nullptr, "unknown option '--fr\\x1B[2Job\\n'"},
        CommandCase{"LongArgument", {"--", std::string(5000, 'w')}, nullptr, 2, nullptr,
                    "unexpected argument 'wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww…wwww"},
        CommandCase{"InvisibleCharacters", {"\xE2\x80\xAE" "fdp.exe"}, nullptr, 2, nullptr,
                    "unexpected argument '\\u202Efdp.exe'"}),
    [](const auto& p) { return std::string(p.param.name); });

#ifdef VT_SHOW_PROGRAM
// A key file replays one show and a recording keeps one: the window refuses
// either with --loop, before it looks for a display, and leaves no file.
TEST(WindowProgram, RefusesOneShowOutputsWithLoop) {
    testing::TempFolder folder{"vt-command-line"};
    const std::string keysLine = "vantorelisas: --save-keys cannot go with --loop: a key file replays one show\n";
    const std::string recordLine = "vantorelisas: --record cannot go with --loop: a recording keeps one show\n";
    const struct {
        std::vector<std::string> args;
        const std::string& err;
    } cases[] = {{{"--loop", "--save-keys", "k.keys"}, keysLine},
                 {{"--save-keys=k.keys", "--auto", "--loop"}, keysLine},
                 {{"--loop", "--record", "k.webm"}, recordLine},
                 {{"--auto", "--record=k.gif", "--loop"}, recordLine}};
    for (const auto& c : cases) {
        const auto r = testing::runProgram(VT_SHOW_PROGRAM, c.args, folder.path);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path));
    }
    const auto help = testing::runProgram(VT_SHOW_PROGRAM, {"--help"}, folder.path);
    for (const char* option : {"--auto", "--loop", "--fullscreen", "--save-keys", "--record", "--fps", "--record-scale"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// As in the headless runner: a setting that would do nothing, or a second
// value that would replace the first, is refused before any window opens.
TEST(WindowProgram, RefusesSettingsThatDoNothingAndValuesGivenTwice) {
    testing::TempFolder folder{"vt-command-line"};
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--fps", "30"}, "vantorelisas: --fps goes with --record: alone it does nothing\n"},
        {{"--record-scale", "1", "--auto"}, "vantorelisas: --record-scale goes with --record: alone it does nothing\n"},
        {{"--record", "s.gif", "--record-scale=3"},
         "vantorelisas: --record-scale goes with a video (.mp4 or .webm): a GIF has the show's own pixels\n"},
        {{"--lossless", "--auto"}, "vantorelisas: --lossless goes with --record: alone it does nothing\n"},
        {{"--save-keys", "a.keys", "--save-keys", "b.keys"},
         "vantorelisas: --save-keys given twice, 'a.keys' and 'b.keys': it takes one value\n"},
    };
    for (const auto& c : cases) {
        const auto r = testing::runProgram(VT_SHOW_PROGRAM, c.args, folder.path);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path));
    }
}
#endif

}  // namespace
}  // namespace vt
