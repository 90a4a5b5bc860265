// vantorelisas-flashes over the automatic show: the explosion is over the
// limits of flashing as it is, and within them with flashing reduced, whether
// asked for on the command line or by a key file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

// The seconds of the table's rows that say "over".
std::vector<int> secondsOver(const std::string& table) {
    std::vector<int> over;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        int second = 0;
        if (std::sscanf(line.c_str(), "%d", &second) == 1 && line.ends_with("  over")) over.push_back(second);
    }
    return over;
}

int rows(const std::string& table) {
    int n = 0;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        int second = 0;
        if (std::sscanf(line.c_str(), "%d", &second) == 1) ++n;
    }
    return n;
}

TEST(FlashAnalyser, TheExplosionIsOverTheLimitsUnlessFlashingIsReduced) {
    testing::TempFolder dir("vt-flashes-test");
    {
        std::ofstream keys(dir.path / "gentle.keys");
        keys << "seed 2\nreduce-flashing\n";
    }
    const struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<int> over;
    } cases[] = {
        // The chase starts at 16 s and reaches the rider a second later.
        {{"--auto", "--seed", "2"}, 3, {16, 17}},
        {{"--auto", "--seed", "2", "--reduce-flashing"}, 0, {}},
        {{"--auto", "--keys-file", "gentle.keys"}, 0, {}},
    };
    for (const Case& c : cases) {
        const auto r = testing::runProgram(VT_FLASHES_PROGRAM, c.args, dir.path);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
        EXPECT_EQ(secondsOver(r.out), c.over) << what << "\n" << r.out;
        EXPECT_EQ(rows(r.out), 34) << "a row for every second of the show, to its end at 33.02 s\n" << r.out;
        EXPECT_NE(r.err.find("the show ended"), std::string::npos) << r.err;
        const bool within = r.out.find("\nWithin the limits: no second over them.\n") != std::string::npos;
        EXPECT_EQ(within, c.over.empty()) << r.out;
    }
}

}  // namespace
}  // namespace vt
