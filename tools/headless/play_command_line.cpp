#include "tools/headless/play_command_line.h"

#include <csignal>
#include <iostream>

#include "tools/headless/end_signals.h"
#include "tools/headless/options.h"
#include "tools/headless/show_length.h"

namespace vt::headless {

CommandLinePlay playCommandLine(const cli::Program& program, int argc, char** argv, PictureWatcher* watcher) {
    // A closed pipe on stderr must not end a recording: what cannot be said is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    RunnerOptions options;
    if (const auto status = cli::startProgram(program, argc, argv, optionTable(options))) return {*status, false};
    try {
        checkShowLength(options);
    } catch (const cli::UsageError& e) {
        std::cerr << program.name << ": " << e.what() << "\n";
        return {2, false};
    }
    EndSignals signals;
    const int status = runHeadless(options, std::cerr, &signals, watcher);
    // Stopped by a signal, or one came while the outputs were being finished:
    // the shell learns of it as usual.
    if (signals.received() || signals.take()) signals.endAsReceived();
    return {status, true};
}

}  // namespace vt::headless
