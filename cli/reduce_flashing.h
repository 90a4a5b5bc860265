#pragma once
// --reduce-flashing, the same in every program that plays the show.
#include "cli/command_line.h"

namespace vt::cli {

// The option, setting `reduce`.
Option reduceFlashingOption(bool& reduce);

}  // namespace vt::cli
