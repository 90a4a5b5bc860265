// vantorelisas-headless: the show on the headless platform, for scripted runs,
// screen shots and picture dumps.
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/headless/end_signals.h"
#include "tools/headless/options.h"
#include "tools/headless/runner.h"
#include "tools/headless/show_length.h"
#include "vt_version.h"

int main(int argc, char** argv) {
    using namespace vt::headless;
    // A closed pipe on stderr must not end a recording: what cannot be said is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    RunnerOptions options;
    try {
        options = parseOptions(args);
        checkShowLength(options);
    } catch (const UsageError& e) {
        std::cerr << "vantorelisas-headless: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "vantorelisas-headless " << VT_VERSION << "\n";
        return 0;
    }
    EndSignals signals;
    const int status = runHeadless(options, std::cerr, &signals);
    // Stopped by a signal, or one came while the outputs were being finished:
    // the shell learns of it as usual.
    if (signals.received() || signals.take()) signals.endAsReceived();
    return status;
}
