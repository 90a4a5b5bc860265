#pragma once
// The title scene's rocking, watched from the platform's side: a platform
// that passes every call on and, at every clock reading, notes for each
// figure redrawn since the last reading how many places of its rocking order
// it moved on since its redraw before. It ends the run once the clock has
// gone on by a given number of hundredths. The window probe and the window
// tests both use it, so that the window and the headless runner are watched
// alike.
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "device/device.h"
#include "platform/platform.h"
#include "show/figure_frames.h"
#include "show/show_state.h"
#include "show/title_scene.h"

namespace vt::probe {

// The title scene as the probe plays it, on a screen already set: its figure
// frames, then the scene itself (until the watch ends it).
inline void playTitle(Device& d, ShowState& s) {
    d.seedRandom(4242.5);
    prepareFigureFrames(d, s);
    runTitleScene(d, s);
}

// How often a redraw moved a figure on by 0, 1, ..., 7 places.
using Advances = std::array<long, 8>;

inline std::string formatAdvances(const Advances& a) {
    std::ostringstream out;
    out << "rocking";
    for (long n : a) out << " " << n;
    return out.str();
}

class RockingWatch : public Platform {
public:
    RockingWatch(Platform& inner, const TitleState& title, std::int32_t forHundredths)
        : inner_(inner), title_(title), forHundredths_(forHundredths) {}

    const Advances& advances() const { return advances_; }

    void openDisplay() override { inner_.openDisplay(); }
    void closeDisplay() override { inner_.closeDisplay(); }
    void offerFrame(const Screen& screen) override { inner_.offerFrame(screen); }
    void beginFrameLoop() noexcept override { inner_.beginFrameLoop(); }
    void endFrameLoop() noexcept override { inner_.endFrameLoop(); }
    void frameTick(const Screen& screen) override { inner_.frameTick(screen); }
    std::optional<KeyText> takeKey() override { return inner_.takeKey(); }
    bool waitForKeyQueued(double seconds) override { return inner_.waitForKeyQueued(seconds); }
    bool waitForKeyDown(double seconds) override { return inner_.waitForKeyDown(seconds); }
    double toneBacklogSeconds() override { return inner_.toneBacklogSeconds(); }
    void queueTone(double frequencyHz, double seconds) override { inner_.queueTone(frequencyHz, seconds); }
    void silenceTones() override { inner_.silenceTones(); }
    void waitBriefly(double seconds) override { inner_.waitBriefly(seconds); }

    std::int32_t clockHundredths() override {
        for (std::size_t i = 0; i < drawnAt_.size(); ++i) {
            if (title_.figureDrawTime[i] == drawnAt_[i]) continue;
            drawnAt_[i] = title_.figureDrawTime[i];
            const auto phase = static_cast<int>(title_.figurePhase[i]);
            if (phaseAtDraw_[i]) ++advances_[static_cast<std::size_t>((phase - *phaseAtDraw_[i] + 8) % 8)];
            phaseAtDraw_[i] = phase;
        }
        const std::int32_t h = inner_.clockHundredths();
        if (!first_) first_ = h;
        if (h - *first_ >= forHundredths_) throw ProgramEnd{0};
        return h;
    }

private:
    Platform& inner_;
    const TitleState& title_;
    std::int32_t forHundredths_;
    std::optional<std::int32_t> first_;
    std::array<float, 45> drawnAt_{};
    std::array<std::optional<int>, 45> phaseAtDraw_{};
    Advances advances_{};
};

}  // namespace vt::probe
