/*
 * Turns a seed into a plan, plays the show by it on a headless platform and judges what came out.
 * While the show runs, its phase hook records each phase with its time and, unless the plan is
 * automatic, queues random keys for that phase; a frame observer notes when the horns first stand.
 * An automatic plan has its whole key script queued before the start instead. The margins and
 * faults are worked out afterwards from the recorded Outcome and the automatic script alone.
 */
#include "tools/sweep/sweep.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "device/device.h"
#include "device/font.h"
#include "platform/automatic_show.h"
#include "platform/headless.h"
#include "show/show.h"

namespace vt::sweep {

namespace {

// A small generator of our own for the script, apart from the show's.
struct Dice {
    // The shifts and xors would keep a state of zero at zero for ever; the + 1 below keeps seed 0
    // from starting there.
    std::uint64_t s;
    explicit Dice(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // The top 53 bits over 2 to the 53rd, which a double holds exactly: from 0 up to but never
    // reaching 1.
    double uniform() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
    double between(double a, double b) { return a + (b - a) * uniform(); }
    bool chance(double p) { return uniform() < p; }
};

const char* const kOrdinaryKeys[] = {"a", " ", "z", "1", "\r", "\t", "\b", "Q", "~"};
const char kExtended[][2] = {{'\0', 72}, {'\0', 80}, {'\0', 59}, {'\0', static_cast<char>(134)}};

KeyText anyKey(Dice& dice) {
    if (dice.chance(0.25)) {
        const auto& e = kExtended[static_cast<std::size_t>(dice.uniform() * 4) % 4];
        // The length is given because the text begins with a NUL and has no terminator.
        return KeyText(e, 2);
    }
    return kOrdinaryKeys[static_cast<std::size_t>(dice.uniform() * 9) % 9];
}

// Compares every pixel of the text's cells, so a stray pixel in the background fails it just as a
// missing stroke does. The text must start at row 28, column 22, counted from 1, in attribute 7 on
// 0.
bool closingLineStands(const Screen& s) {
    const std::string line = "Ketvirta dalis is ciklo \"Vantorelisas\"";
    for (std::size_t k = 0; k < line.size(); ++k) {
        const auto& glyph = kGlyphs[static_cast<unsigned char>(line[k]) - kFirstGlyph];
        const int x0 = (22 - 1 + static_cast<int>(k)) * kCellWidth, y0 = (28 - 1) * kCellHeight;
        for (int j = 0; j < kCellHeight; ++j)
            for (int i = 0; i < kCellWidth; ++i) {
                // The highest bit of a glyph row is its leftmost pixel.
                const int want = (glyph[static_cast<std::size_t>(j)] & (0x80 >> i)) ? 7 : 0;
                if (s.at(x0 + i, y0 + j) != want) return false;
            }
    }
    return true;
}

// The two red horns that the final scene draws once its last toadstool has grown.
bool hornsStand(const Screen& s) { return s.at(27, 382) == 12 && s.at(33, 382) == 12; }

// The phase the show was in at `seconds`: the last one entered by then.
std::string phaseAt(const Outcome& o, double seconds) {
    std::string phase;
    // Relies on the phases being recorded in order of time. A phase entered exactly at `seconds`
    // counts; before the first one the result is empty.
    for (std::size_t i = 0; i < o.phases.size() && o.phaseSeconds[i] <= seconds; ++i) phase = o.phases[i];
    return phase;
}

}  // namespace

// About half the seeds are given to the show as they are, the others become a fractional number
// within 0 to 86400. The variant sets the keys that run() will press.
Plan planForSeed(std::uint32_t seed) {
    Plan p;
    Dice dice(seed);
    p.seed = dice.chance(0.5) ? static_cast<double>(seed) : dice.between(0, 86400);
    p.variant = seed;
    return p;
}

// The seed only moves the start time: run() passes no seed to the show and draws no keys for an
// automatic plan.
Plan automaticPlanForSeed(std::uint32_t seed) {
    Plan p;
    Dice dice(seed);
    p.startSecondsSinceMidnight = dice.between(0, 86400);
    p.automatic = true;
    return p;
}

std::string Outcome::describe() const {
    std::ostringstream o;
    o << (finished ? "finished" : timedOut ? "TIMED OUT" : "ended early") << " at " << endSeconds << " s";
    if (!fatal.empty()) o << ", fatal \"" << fatal << "\"";
    o << ", closing line " << (closingLine ? "present" : "MISSING") << ", phases:";
    for (std::size_t i = 0; i < phases.size(); ++i) o << " " << phases[i] << "@" << phaseSeconds[i];
    if (hornsSeconds) o << ", horns@" << *hornsSeconds;
    return o.str();
}

// For a scene entered at 10.0 s whose key comes at 14.5 s the margin is 4.5. It stays empty when
// another phase was current at the key's time.
AutomaticMargins automaticMargins(const Outcome& o) {
    AutomaticMargins m;
    const auto script = automaticShowScript();
    for (const auto& k : script) {
        const double at = secondsOf(k.key.atNanos);
        std::optional<double> run;
        if (phaseAt(o, at) == k.scene) {
            // Goes on past the first match, so for a scene entered twice the later entry counts.
            for (std::size_t i = 0; i < o.phases.size() && o.phaseSeconds[i] <= at; ++i)
                if (o.phases[i] == k.scene) run = at - o.phaseSeconds[i];
        }
        m.sceneRunBeforeKey.push_back(run);
    }
    // Negative when the horns came after the last key, which automaticShowFaults() reports just
    // like a missing value.
    if (o.hornsSeconds) m.hornsBeforeEnd = secondsOf(script.back().key.atNanos) - *o.hornsSeconds;
    return m;
}

std::vector<std::string> automaticShowFaults(const Outcome& o) {
    std::vector<std::string> faults;
    if (!o.finished || !o.closingLine || !o.fatal.empty()) faults.push_back("the show did not end cleanly");
    const std::vector<std::string> expected = {"startup",      "preparation", "figure-frames", "title",  "star-tunnel",
                                               "pause",        "night-flight", "final-scene",  "closing"};
    // The whole list must match, so an extra or repeated phase is a fault as much as a missing
    // one.
    if (o.phases != expected) faults.push_back("the scenes did not follow each other as they should");
    const auto script = automaticShowScript();
    const auto m = automaticMargins(o);
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (!m.sceneRunBeforeKey[i]) {
            faults.push_back("the key at " + std::to_string(secondsOf(script[i].key.atNanos)) + " s came in " +
                             phaseAt(o, secondsOf(script[i].key.atNanos)) + ", not in " + script[i].scene);
        }
    }
    if (!m.hornsBeforeEnd || *m.hornsBeforeEnd <= 0) faults.push_back("the final scene ended before the horns stood");
    const auto closing = std::find(o.phases.begin(), o.phases.end(), "closing");
    // A run without a closing phase is already reported by the comparison of the phases above.
    if (closing != o.phases.end() &&
        o.endSeconds - o.phaseSeconds[static_cast<std::size_t>(closing - o.phases.begin())] < 3.0)
        faults.push_back("the closing line stood less than 3 s");
    return faults;
}

Outcome run(const Plan& plan) {
    // A generous limit: a run that needs more virtual time than this is stuck.
    constexpr double kLimit = 300;
    HeadlessPlatform::Options options;
    options.startSecondsSinceMidnight = plan.startSecondsSinceMidnight;
    options.untilNanos = static_cast<std::int64_t>(kLimit) * kNanosPerSecond;
    HeadlessPlatform platform(options);
    Device device(platform);
    auto state = std::make_unique<ShowState>();
    state->reduceFlashing = plan.reduceFlashing;
    Outcome out;
    // The changed seed gives the keys another sequence than the one planForSeed() drew from the
    // same number.
    Dice dice(plan.variant ^ 0xA5A5u);

    ShowHooks hooks;
    if (plan.automatic) {
        platform.addKeys(automaticShowKeys());
    } else {
        hooks.seed = plan.seed;
    }
    platform.frameObserver = [&](const Screen& screen, std::int64_t at) {
        if (!out.hornsSeconds && hornsStand(screen)) out.hornsSeconds = secondsOf(at);
    };
    hooks.onPhase = [&](std::string_view phase) {
        const double now = platform.nowSeconds();
        out.phases.emplace_back(phase);
        out.phaseSeconds.push_back(now);
        // Comes after the recording, which automatic runs need for their margins; their keys are
        // queued already.
        if (plan.automatic) return;
        const double linger = plan.lingerIn && *plan.lingerIn == phase ? plan.lingerSeconds : 0.0;
        // Times are counted from the phase's start, put off by the linger time if the plan names
        // this phase.
        const auto press = [&](double after, KeyText key) { platform.addKey(now + linger + after, std::move(key)); };
        if (phase == "title") {
            press(dice.between(0.05, 3.0), dice.chance(0.3) ? KeyText("?") : anyKey(dice));
        } else if (phase == "credits") {
            press(dice.between(0.2, 1.5), dice.chance(0.2) ? KeyText("\x1b") : anyKey(dice));
        } else if (phase == "star-tunnel") {
            const double t = dice.between(0.1, 3.0);
            const double r = dice.uniform();
            if (r < 0.15) {
                press(t, "?");
            } else if (r < 0.3) {
                press(t, "\x1b");
            } else {
                press(t, anyKey(dice));
                // Sometimes a second key restarts the zoom while it plays.
                if (dice.chance(0.3)) press(t + dice.between(0.05, 0.3), anyKey(dice));
            }
        } else if (phase == "night-flight") {
            const double t = dice.between(0.1, 3.0);
            const double r = dice.uniform();
            if (r < 0.15) {
                press(t, "?");
                press(t + dice.between(0.3, 1.0), anyKey(dice));  // closes the credits page
            } else if (r < 0.3) {
                press(t, "\x1b");
            } else {
                press(t, anyKey(dice));
                if (dice.chance(0.3)) {  // "?" in the 60 chase frames, or after them
                    const double q = t + dice.between(0.2, 1.6);
                    press(q, "?");
                    press(q + 2.0, anyKey(dice));
                }
            }
        } else if (phase == "final-scene") {
            // With t = 1.0 and r = 0.5, a first key comes at 1.0 s and `end` falls between 1.5 and
            // 10.0 s; with r below 0.2 the keys at `end` are the first.
            const double t = dice.between(0.1, 2.0);
            const double r = dice.uniform();
            double end = t;
            if (r < 0.2) {
                end = t;  // the first key ends it
            } else {
                press(t, anyKey(dice));
                end = t + dice.between(0.5, 9.0);
            }
            if (dice.chance(0.5)) {
                press(end, "?");
                press(end + dice.between(0.3, 1.0), anyKey(dice));
            } else {
                press(end, "\x1b");
            }
        } else if (phase == "closing") {
            if (dice.chance(0.3)) press(dice.between(0.1, 2.5), anyKey(dice));
        }
    };

    try {
        // A ProgramEnd leaves `finished` false and `fatal` empty. Either exception still reaches
        // the lines below, so the end time and the last screen are recorded for failed runs too.
        runShow(device, *state, hooks);
        out.finished = true;
    } catch (const ProgramEnd&) {
    } catch (const FatalError& e) {
        out.fatal = e.what();
    }
    out.endSeconds = platform.nowSeconds();
    // Judged by the clock alone; describe() therefore asks for `finished` first.
    out.timedOut = out.endSeconds >= kLimit;
    out.closingLine = closingLineStands(device.screen());
    return out;
}

}  // namespace vt::sweep
