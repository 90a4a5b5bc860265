#include "tools/headless/play_command_line.h"

#include <csignal>
#include <iostream>

#include "cli/recording_options.h"
#include "tools/headless/end_signals.h"
#include "tools/headless/options.h"

namespace vt::headless {

CommandLinePlay playCommandLine(const cli::Program& program, int argc, char** argv, PictureWatcher* watcher) {
    // A closed pipe on stderr must not end a recording: what cannot be said is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    RunnerOptions options;
    if (const auto status = cli::startProgram(program, argc, argv, optionTable(options),
                                              [&] { cli::checkRecordingSettings(options.record); }))
        return {*status, false};
    EndSignals signals;
    const int status = runHeadless(options, std::cerr, &signals, watcher);
    // Stopped by a signal, or one came while the outputs were being finished:
    // the shell learns of it as usual.
    if (signals.received() || signals.take()) signals.endAsReceived();
    return {status, true};
}

}  // namespace vt::headless
