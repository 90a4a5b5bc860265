/*
 * Folds the flash areas of a run's one-second windows into one row per second of show time, then
 * prints those rows as a table with a verdict. A window's index is its first frame, so dividing it
 * by the frame rate gives its second. General and red areas are tracked apart all the way, and
 * each keeps the window where its largest value was first reached. The verdict comes from
 * SecondRow::over.
 */
#include "tools/flashes/flash_table.h"

#include <cstdio>

namespace vt::flashes {

std::vector<SecondRow> rowsBySecond(std::span<const WindowArea> windows) {
    std::vector<SecondRow> rows;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const int second = static_cast<int>(w / kFramesPerSecond);
        // Windows arrive in order of start, so only the last row can match: window 125 falls in
        // second 2. A -1 stays where no window beats the row's starting area.
        if (rows.empty() || rows.back().second != second) rows.push_back({second, {}, -1, -1});
        SecondRow& row = rows.back();
        const int frame = static_cast<int>(w);
        // Strictly greater, so among equal areas the earliest window is the one reported.
        if (windows[w].general > row.largest.general) {
            row.largest.general = windows[w].general;
            row.generalFrom = frame;
        }
        if (windows[w].red > row.largest.red) {
            row.largest.red = windows[w].red;
            row.redFrom = frame;
        }
    }
    return rows;
}

namespace {

std::string windowStart(int frame) {
    if (frame < 0) return "-";
    char text[32];
    // Frame 90 prints as 1.500.
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(frame) / kFramesPerSecond);
    return text;
}

}  // namespace

std::string formatTable(std::span<const SecondRow> rows) {
    std::string out =
        "Pixels flashing more than 3 times within one second (of 640 x 480), the most\n"
        "in any one-second window that starts in the second; over the limit: more\n"
        "than " + std::to_string(kAreaLimitPixels) + ".\n"
        "second  general  window from     red  window from\n";
    std::string overSeconds;
    int over = 0;
    char line[128];
    for (const SecondRow& r : rows) {
        std::snprintf(line, sizeof line, "%6d  %7d  %11s  %6d  %11s%s\n", r.second, r.largest.general,
                      windowStart(r.generalFrom).c_str(), r.largest.red, windowStart(r.redFrom).c_str(),
                      r.over() ? "  over" : "");
        out += line;
        if (r.over()) {
            // The count is raised only after this, so the first second listed gets no comma.
            overSeconds += (over ? ", " : "") + std::to_string(r.second);
            ++over;
        }
    }
    if (over == 0) {
        out += "Within the limits: no second over them.\n";
    } else {
        out += "Over the limits in " + std::to_string(over) + " of " + std::to_string(rows.size()) +
               " seconds: " + overSeconds + ".\n";
    }
    return out;
}

}  // namespace vt::flashes
