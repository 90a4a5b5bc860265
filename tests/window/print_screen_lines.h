#pragma once
// The lines the window program writes for each picture Print Screen saves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace vt::wtest {

struct Print {
    std::string showTime;  // as the window said it
    std::filesystem::path file;
};

// Every picture saved, in order, from what the program wrote on stderr.
inline std::vector<Print> printsSaid(const std::string& errors) {
    std::vector<Print> prints;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) {
        char time[32], file[512];
        if (std::sscanf(line.c_str(), "vantorelisas: picture of show time %31s saved to %511s", time, file) == 2)
            prints.push_back({time, file});
    }
    return prints;
}

// Replays `keysFile` headless with a shot at the show time of each print
// (replayK.png in `dir`): every replayed picture must be the saved one, byte
// for byte. Returns the replay's trace; nothing when the replay failed.
inline std::optional<std::string> replayPrints(const std::filesystem::path& keysFile, const std::vector<Print>& prints,
                                               const std::filesystem::path& dir) {
    std::vector<std::string> args = {"--keys-file", keysFile.string()};
    for (std::size_t k = 0; k < prints.size(); ++k)
        args.push_back("--shot=" + prints[k].showTime + ":replay" + std::to_string(k) + ".png");
    const auto replay = testing::runProgram(VT_HEADLESS_PROGRAM, args, dir);
    EXPECT_EQ(replay.status, 0) << replay.err;
    if (replay.status != 0) return std::nullopt;
    EXPECT_NE(replay.err.find("the show ended"), std::string::npos) << replay.err;
    for (std::size_t k = 0; k < prints.size(); ++k) {
        const std::string shown = testing::readWholeFile(prints[k].file);
        const std::string replayed = testing::readWholeFile(dir / ("replay" + std::to_string(k) + ".png"));
        EXPECT_FALSE(shown.empty());
        EXPECT_TRUE(shown == replayed) << "picture " << k << " of show time " << prints[k].showTime;
    }
    return replay.err;
}

}  // namespace vt::wtest
