#pragma once
// Whole-show runs on the headless platform with key scripts that react to the
// show's phases, so that every run goes through every scene to the closing
// line, or with the automatic show's script (automatic_show.h). Used by the
// seed sweep (tests and the sweep tool) and the midnight runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::sweep {

struct Plan {
    double seed = 1;
    double startSecondsSinceMidnight = 12 * 3600.0;
    // Seconds to stay in each scene before its ending key (title, tunnel,
    // flight, final); the keys and whether "?" is used follow from `variant`.
    std::uint32_t variant = 0;
    std::optional<std::string> lingerIn;  // this scene waits `lingerSeconds` before its keys
    double lingerSeconds = 0;
    // The automatic show instead: its script's keys, and the seed the clock gives.
    bool automatic = false;
    bool reduceFlashing = false;  // the gentler explosion
};

struct Outcome {
    bool finished = false;       // runShow returned: the closing line was reached and held
    bool closingLine = false;    // the closing line stands at row 28, column 22 in attribute 7
    bool timedOut = false;       // the safety limit of virtual time was reached
    std::string fatal;           // a device error's message, if any
    std::vector<std::string> phases;
    std::vector<double> phaseSeconds;  // virtual time at which each phase was entered
    // The first picture shown with the horns on the first stick figure: every
    // toadstool has grown.
    std::optional<double> hornsSeconds;
    double endSeconds = 0;
    std::string describe() const;
};

// A plan whose key timings and key choices vary with the seed.
Plan planForSeed(std::uint32_t seed);
// The automatic show started at a time of day that varies with the seed.
Plan automaticPlanForSeed(std::uint32_t seed);
Outcome run(const Plan& plan);

// How an automatic show went, against its script: for each key, how long its
// scene had run when it came (nothing if it came in another scene), and how
// long the finale with the horns stood before the key that ends it.
struct AutomaticMargins {
    std::vector<std::optional<double>> sceneRunBeforeKey;
    std::optional<double> hornsBeforeEnd;
};
AutomaticMargins automaticMargins(const Outcome& outcome);
// What went wrong in an automatic show: a key that came before its scene had
// reached the state it needs, a scene left the wrong way, the closing line
// cut short. Empty when every scene ran its course.
std::vector<std::string> automaticShowFaults(const Outcome& outcome);

}  // namespace vt::sweep
