/*
 * Builds the one table entry for gentler flashing, a plain switch without a value.
 */
#include "cli/reduce_flashing.h"

namespace vt::cli {

// `reduce` is only ever set, so the caller initialises it and keeps it alive.
Option reduceFlashingOption(bool& reduce) {
    return {"reduce-flashing", 0, nullptr,
            "a gentler explosion for viewers sensitive to flashing: each of its eleven bursts stands for a sixth "
            "of a second instead of a sixtieth (1.8 s for all instead of 0.2 s), so that it flashes no more than "
            "three times a second; nothing else is shown differently",
            [&reduce](std::string_view) { reduce = true; }};
}

}  // namespace vt::cli
