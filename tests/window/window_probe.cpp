// A small program on the window platform for the window tests: draws the
// probe picture and then does what its first argument says, reporting on
// stdout, one line at a time.
//
//   window_probe MODE [ARGS] [WIDTHxHEIGHT] [fullscreen] [lateframe]
//   picture   poll keys forever, reading the clock between polls; prints
//             "key" and the bytes of each key in hex; some keys change the
//             picture (probe_picture.h)
//   waitkey   waitKey forever; prints "waitkey" and the byte
//   sleep N   sleepSeconds(N); prints "slept" and the seconds it took, then as picture
//   frames N  N frames of an unpaced loop held by frameTick; prints "fps" and the rate
//   fullframes N  the same, with the whole picture changing in every frame
//   fatal     an illegal palette entry
//   end       endProgram
//   tone F T  tone(F, T) twice; prints "tones" and the seconds the two calls took
//   spin      spins for ever without another Platform call: a show that
//             never notices the end it was asked for
//   show      the whole show instead, as the program plays it; prints "phase"
//             and the name of each phase as it begins
//   prepare   the show's preparation of its pictures, over and over (once
//             takes milliseconds); prints "phase preparation" once
//   title S   the title scene for S seconds of its clock; prints its rocking
//             (rocking_watch.h) and "start" with the time of day it started at
//   titles    the title scene again and again; prints "title ended by" and
//             the bytes of the key that ended it in hex, each time it ends
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "show/figure_frames.h"
#include "show/show.h"
#include "show/title_scene.h"
#include "show/zoom_images.h"
#include "tests/window/probe_picture.h"
#include "tests/window/rocking_watch.h"
#include "window/platform.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// " 00 02": the bytes of a key text in hex.
std::string hexBytes(const vt::KeyText& k) {
    std::string out;
    char hex[8];
    for (unsigned char c : k) {
        std::snprintf(hex, sizeof hex, " %02x", c);
        out += hex;
    }
    return out;
}

[[noreturn]] void pollForever(vt::Device& d) {
    for (;;) {
        const vt::KeyText k = d.pollKey();
        if (k.empty()) {
            d.clockSeconds();
            continue;
        }
        say("key" + hexBytes(k));
        vt::probe::applyProbeKey(d, k);
    }
}

void runProbe(vt::Device& d, vt::ShowState& s, int argc, char** argv) {
    const std::string mode = argv[1];
    if (mode == "show") {
        auto state = std::make_unique<vt::ShowState>();
        vt::ShowHooks hooks;
        hooks.onPhase = [](std::string_view phase) { say("phase " + std::string(phase)); };
        vt::runShow(d, *state, hooks);
        return;
    }
    if (mode == "prepare") {
        d.setMode();
        vt::blackOutPalette(d);
        d.setTextColour(15);
        d.printText("Palaukite", true);
        say("phase preparation");
        for (;;) {
            // Each round on a fresh state, as the show's one round starts.
            auto state = std::make_unique<vt::ShowState>();
            vt::allocateZoomStores(*state);
            vt::prepareZoomImages(d, *state);
            vt::prepareFigureFrames(d, *state);
        }
    }
    const auto number = [&](int i) { return i < argc ? std::atof(argv[i]) : 0.0; };
    d.setMode();
    vt::probe::drawProbePicture(d);
    say("ready");
    if (mode == "picture") pollForever(d);
    if (mode == "waitkey") {
        for (;;) {
            char line[32];
            std::snprintf(line, sizeof line, "waitkey %02x", static_cast<unsigned char>(d.waitKey()[0]));
            say(line);
        }
    }
    if (mode == "sleep") {
        const auto t0 = std::chrono::steady_clock::now();
        d.sleepSeconds(static_cast<std::int32_t>(number(2)));
        say("slept " + std::to_string(secondsSince(t0)));
        pollForever(d);
    }
    if (mode == "frames" || mode == "fullframes") {
        const int n = static_cast<int>(number(2));
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            d.fillBox(static_cast<float>(i % 600), 200.0f, static_cast<float>(i % 600 + 39), 239.0f, i % 16);
            if (mode == "fullframes") d.setPaletteEntry(1, vt::colourNumber(i % 64, 0, 0));
            d.frameTick();
        }
        say("fps " + std::to_string(n / secondsSince(t0)));
        return;
    }
    if (mode == "spin") {
        std::atomic<unsigned> turns{0};
        for (;;) turns.fetch_add(1, std::memory_order_relaxed);
    }
    if (mode == "title") vt::probe::playTitle(d, s);
    if (mode == "titles") {
        vt::probe::playTitle(d, s);
        for (;;) {
            say("title ended by" + hexBytes(s.lastKey));
            vt::runTitleScene(d, s);
        }
    }
    if (mode == "fatal") d.setPaletteEntry(16, 0);
    if (mode == "end") d.endProgram();
    if (mode == "tone") {
        const auto t0 = std::chrono::steady_clock::now();
        d.tone(static_cast<int>(number(2)), static_cast<float>(number(3)));
        d.tone(static_cast<int>(number(2)), static_cast<float>(number(3)));
        say("tones " + std::to_string(secondsSince(t0)));
        pollForever(d);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_probe MODE [ARGS] [WIDTHxHEIGHT] [fullscreen] [lateframe]\n");
        return 2;
    }
    vt::SdlPlatform::Options options;
    // Trailing words for the window: WIDTHxHEIGHT, "fullscreen", "lateframe"
    // (the frame learnt only once the window shows).
    for (bool more = true; more && argc > 2;) {
        const char* last = argv[argc - 1];
        int w = 0, h = 0;
        more = false;
        if (std::strcmp(last, "fullscreen") == 0) {
            options.fullscreen = true;
            more = true;
        } else if (std::strcmp(last, "lateframe") == 0) {
            options.askFrameFirst = false;
            more = true;
        } else if (std::strchr(last, 'x') != nullptr && std::sscanf(last, "%dx%d", &w, &h) == 2) {
            options.windowWidth = w;
            options.windowHeight = h;
            more = true;
        }
        if (more) --argc;
    }
    vt::SdlPlatform platform(options);
    if (auto why = platform.start()) {
        std::fprintf(stderr, "window_probe: the show cannot open a window: %s\n", why->c_str());
        return 1;
    }
    say("renderer " + platform.rendererName());
    auto state = std::make_unique<vt::ShowState>();
    std::optional<vt::probe::RockingWatch> watch;
    if (std::strcmp(argv[1], "title") == 0 && argc > 2)
        watch.emplace(platform.showPlatform(), state->title, static_cast<std::int32_t>(std::atof(argv[2]) * 100));
    auto device = std::make_unique<vt::Device>(watch ? static_cast<vt::Platform&>(*watch) : platform.showPlatform());
    const auto outcome = platform.run([&] { runProbe(*device, *state, argc, argv); });
    if (!outcome.fatalMessage.empty()) std::fprintf(stderr, "%s\n", outcome.fatalMessage.c_str());
    if (watch) {
        say(vt::probe::formatAdvances(watch->advances()));
        char line[64];
        std::snprintf(line, sizeof line, "start %.17g", platform.showPlatform().startSecondsSinceMidnight());
        say(line);
    }
    return outcome.status;
}
