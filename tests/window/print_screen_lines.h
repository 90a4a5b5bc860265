#pragma once
// The lines the window program writes for each picture Print Screen saves.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace vt::wtest
