#pragma once
// Program entry: the whole show, once, from setting the screen mode to the
// closing line.
#include <functional>
#include <optional>
#include <string_view>

#include "device/device.h"
#include "show/show_state.h"

namespace vt {

struct ShowHooks {
    // Given: seedRandom takes this instead of the clock's reading.
    std::optional<double> seed;
    // Told the value the generator is seeded with.
    std::function<void(double seed)> onSeed;
    // Told of each phase as it is entered ("preparation", "title", ...).
    std::function<void(std::string_view phase)> onPhase;
    // Called right after the pictures are prepared (before the title scene).
    std::function<void(const ShowState&)> afterPreparation;
};

// Plays the whole show: the preparation, the four scenes with their credits
// pages, and the closing line. Returns normally at the end of the show;
// endProgram and fatal errors leave by exception (ProgramEnd, FatalError).
void runShow(Device& d, ShowState& s, const ShowHooks& hooks = {});

// The eight zoom-image stores: made before the screen mode is set, and the
// four smallest (zoomImage5..8) given back after the star tunnel.
void allocateZoomStores(ShowState& s);
void releaseLateZoomStores(ShowState& s);

// The closing line at row 28, column 22 in attribute 7.
void printClosingLine(Device& d);

}  // namespace vt
