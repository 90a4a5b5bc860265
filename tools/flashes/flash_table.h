#pragma once
// The analyser's report: for each second of show time, the largest area over
// the limit of flashes in any one-second window that starts in it.
#include <span>
#include <string>
#include <vector>

#include "tools/flashes/flash_meter.h"

namespace vt::flashes {

struct SecondRow {
    int second = 0;
    WindowArea largest;             // of the windows that start in this second
    int generalFrom = -1, redFrom = -1;  // the first frame of the window with it; -1 if none
    bool over() const { return largest.general > kAreaLimitPixels || largest.red > kAreaLimitPixels; }
};

// One row for every second that a window starts in, from 0.
std::vector<SecondRow> rowsBySecond(std::span<const WindowArea> windows);

// The table with its heading and a last line with the verdict.
std::string formatTable(std::span<const SecondRow> rows);

}  // namespace vt::flashes
