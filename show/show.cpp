// Program entry: the whole show once, in its fixed order, and everything that
// happens between the scenes.
#include "show/show.h"

#include "scenes/final/final_scene.h"
#include "scenes/middle/night_flight.h"
#include "scenes/middle/star_tunnel.h"
#include "show/credits.h"
#include "show/figure_frames.h"
#include "show/title_scene.h"
#include "show/zoom_images.h"

namespace vt {

void allocateZoomStores(ShowState& s) {
    for (std::size_t k = 1; k <= 8; ++k) s.zoomImage[k].assign(kZoomStoreSizes[k], 0.0f);
}

void releaseLateZoomStores(ShowState& s) {
    // The final scene keeps only zoomImage1..4; the others give their memory back.
    for (std::size_t k = 8; k >= 5; --k) std::vector<float>().swap(s.zoomImage[k]);
}

void printClosingLine(Device& d) {
    d.locate(28, 22);
    d.setTextColour(7);
    d.printText("Ketvirta dalis is ciklo ", false);
    d.printText("\"", false);
    d.printText("Vantorelisas", false);
    d.printText("\"", true);
}

void runShow(Device& d, ShowState& s, const ShowHooks& hooks) {
    const auto phase = [&hooks](std::string_view name) {
        if (hooks.onPhase) hooks.onPhase(name);
    };

    phase("startup");
    allocateZoomStores(s);
    d.setMode();
    // The clock is read even when the seed is given, so that a show seeded by
    // hand keeps the timing of one whose clock gave it that seed.
    const float reading = d.clockSeconds();
    const double seed = hooks.seed ? *hooks.seed : static_cast<double>(reading);
    if (hooks.onSeed) hooks.onSeed(seed);
    d.seedRandom(seed);
    d.clearScreen();
    blackOutPalette(d);
    d.setTextColour(15);
    d.printText("Palaukite", true);

    // The pictures, drawn while only attribute 15 shows; Escape ends the program.
    phase("preparation");
    prepareZoomImages(d, s);
    d.clearScreen();
    phase("figure-frames");
    prepareFigureFrames(d, s);
    if (hooks.afterPreparation) hooks.afterPreparation(s);

    phase("title");
    runTitleScene(d, s);
    if (s.lastKey == "?") {
        phase("credits");
        showCredits(d);
    }
    d.clearScreen();
    d.resetPalette();

    phase("star-tunnel");
    runStarTunnelScene(d, s);
    releaseLateZoomStores(s);
    if (s.lastKey == "?") {
        phase("credits");
        showCredits(d);
    }

    // A short busy pause; nothing is polled or drawn.
    phase("pause");
    const float waitStart = d.clockSeconds();
    while (!(d.secondsSince(waitStart) > 0.1f)) {
    }

    phase("night-flight");
    runNightFlightScene(d, s);

    phase("final-scene");
    drawFinalBackdrop(d, s);
    runFinalScene(d, s);

    phase("closing");
    printClosingLine(d);
    d.sleepSeconds(3);
}

}  // namespace vt
