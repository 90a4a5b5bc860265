#pragma once
// Whole-show runs on the headless platform with key scripts that react to the
// show's phases, so that every run goes through every scene to the closing
// line. Used by the seed sweep (tests and the sweep tool) and the midnight runs.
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
};

struct Outcome {
    bool finished = false;       // runShow returned: the closing line was reached and held
    bool closingLine = false;    // the closing line stands at row 28, column 22 in attribute 7
    bool timedOut = false;       // the safety limit of virtual time was reached
    std::string fatal;           // a device error's message, if any
    std::vector<std::string> phases;
    std::vector<double> phaseSeconds;  // virtual time at which each phase was entered
    double endSeconds = 0;
    std::string describe() const;
};

// A plan whose key timings and key choices vary with the seed.
Plan planForSeed(std::uint32_t seed);
Outcome run(const Plan& plan);

}  // namespace vt::sweep
