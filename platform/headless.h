#pragma once
// The headless backend: an in-memory display, the show clock without a real
// clock behind it, and a scripted key source. Tests and tools run the same
// show on it as the window does, and see the pictures the window would show.
//
// Show time moves only through the show's own calls (show_clock.h); the waits
// jump straight to their end or to the next scripted key.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clocked_platform.h"
#include "platform/platform.h"
#include "platform/show_clock.h"
#include "platform/tone_timeline.h"

namespace vt {

struct ToneRecord {
    std::int64_t atNanos;
    double frequencyHz;
    double seconds;
};

class HeadlessPlatform : public ClockedPlatform {
public:
    using Options = ShowClock::Options;

    HeadlessPlatform();
    explicit HeadlessPlatform(Options options);
    // A replay of a show still being played, which gives its keys as it goes.
    HeadlessPlatform(Options options, KeyFeed& feed);

    // --- set-up and inspection ---
    void addKey(double secondsAfterStart, KeyText text);
    void addKeys(const std::vector<ScriptedKey>& keys);
    double nowSeconds() const { return secondsOf(nowNanos()); }
    void setNowSeconds(double secondsAfterStart);
    void advanceSeconds(double seconds);
    bool displayOpen() const { return displayOpen_; }
    int displayOpenCount() const { return openCount_; }
    std::size_t pendingKeys() const { return clock_.pendingKeys(); }
    const std::vector<ToneRecord>& tones() const { return tones_; }
    std::uint64_t clockReadings() const { return clock_.clockReadings(); }
    std::uint64_t frameTicks() const { return clock_.frameTicks(); }

    // Every picture that reaches the display, with the show time from which
    // it stands: what a window would show.
    std::function<void(const Screen&, std::int64_t)> frameObserver;
    // Every key poll, with its show time.
    std::function<void(std::int64_t)> pollObserver;

    // --- Platform (the show clock's calls: ClockedPlatform) ---
    void openDisplay() override;
    void closeDisplay() override;
    std::optional<KeyText> takeKey() override;
    double toneBacklogSeconds() override;
    void queueTone(double frequencyHz, double seconds) override;
    void silenceTones() override;

private:
    void watchHandOvers();

    bool displayOpen_ = false;
    int openCount_ = 0;
    ToneTimeline toneTimeline_;
    std::vector<ToneRecord> tones_;
};

}  // namespace vt
