// vantorelisas-headless: the show on the headless platform, for scripted runs,
// screen shots and picture dumps.
#include "tools/headless/options.h"
#include "tools/headless/play_command_line.h"

int main(int argc, char** argv) { return vt::headless::playCommandLine(vt::headless::kProgram, argc, argv).status; }
