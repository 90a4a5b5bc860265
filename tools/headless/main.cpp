// vantorelisas-headless: the show on the headless platform, for scripted runs,
// screen shots and picture dumps.
#include <csignal>
#include <iostream>

#include "cli/command_line.h"
#include "cli/recording_options.h"
#include "tools/headless/end_signals.h"
#include "tools/headless/options.h"
#include "tools/headless/runner.h"

int main(int argc, char** argv) {
    using namespace vt::headless;
    // A closed pipe on stderr must not end a recording: what cannot be said is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    RunnerOptions options;
    if (const auto status = vt::cli::startProgram(kProgram, argc, argv, optionTable(options),
                                                  [&] { vt::cli::checkRecordingSettings(options.record); }))
        return *status;
    EndSignals signals;
    const int status = runHeadless(options, std::cerr, &signals);
    // Stopped by a signal, or one came while the outputs were being finished:
    // the shell learns of it as usual.
    if (signals.received() || signals.take()) signals.endAsReceived();
    return status;
}
