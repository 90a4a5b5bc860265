// vantorelisas-headless: the show on the headless platform, for scripted runs,
// screen shots and picture dumps.
#include <iostream>

#include "cli/command_line.h"
#include "tools/headless/options.h"
#include "tools/headless/runner.h"

int main(int argc, char** argv) {
    using namespace vt::headless;
    RunnerOptions options;
    if (const auto status = vt::cli::startProgram(kProgram, argc, argv, optionTable(options))) return *status;
    return runHeadless(options, std::cerr);
}
