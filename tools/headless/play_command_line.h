#pragma once
// The body of a program that plays one headless run from the runner's
// command line: vantorelisas-headless, and the flash analyser on top of it.
#include "cli/command_line.h"
#include "tools/headless/runner.h"

namespace vt::headless {

struct CommandLinePlay {
    int status = 0;       // the exit status
    bool played = false;  // false when the command line asked for no run (--help, a bad argument)
};

// Ignores SIGPIPE, reads the options (answering --help and --version), plays
// the run with `watcher` and, when an end signal stopped it, ends the program
// by that signal.
CommandLinePlay playCommandLine(const cli::Program& program, int argc, char** argv, PictureWatcher* watcher = nullptr);

}  // namespace vt::headless
