// --help, --version and bad arguments of each program as built, run as child
// processes: what a person typing them meets.
#include <gtest/gtest.h>

#include <algorithm>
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
        CommandCase{"Operand", {"--", "--help"}, nullptr, 2, nullptr, "unexpected argument '--help'"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vt
