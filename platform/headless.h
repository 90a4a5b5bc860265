#pragma once
// The headless backend: an in-memory display, a virtual clock and a scripted
// key source. Tests and tools run the same show on it as the window does.
//
// Virtual time moves only through the show's own calls: every clock reading
// moves it on by a small fixed step (so every busy wait ends, deterministically),
// a frame tick by one frame, and waits jump straight to their end or to the
// next scripted key.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vt {

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

struct ScriptedKey {
    std::int64_t atNanos = 0;  // virtual time, nanoseconds since the run started
    KeyText text;              // empty: a modifier alone (goes down, queues nothing)
};

struct ToneRecord {
    std::int64_t atNanos;
    double frequencyHz;
    double seconds;
};

class HeadlessPlatform : public Platform {
public:
    struct Options {
        double startSecondsSinceMidnight = 12 * 3600.0;
        std::int64_t readingStepNanos = 50'000;  // each clock reading moves time on this much
        std::int64_t frameNanos = kNanosPerSecond / 60;
        std::optional<std::int64_t> untilNanos;  // virtual time at which the run stops, status 0
    };

    HeadlessPlatform();
    explicit HeadlessPlatform(Options options);

    // --- set-up and inspection ---
    void addKey(double secondsAfterStart, KeyText text);
    void addKeys(const std::vector<ScriptedKey>& keys);
    std::int64_t nowNanos() const { return now_; }  // since the run started
    double nowSeconds() const { return static_cast<double>(now_) / kNanosPerSecond; }
    void setNowSeconds(double secondsAfterStart);
    void advanceSeconds(double seconds);
    bool displayOpen() const { return displayOpen_; }
    int displayOpenCount() const { return openCount_; }
    std::size_t pendingKeys() const { return script_.size() + queue_.size(); }
    const std::vector<ToneRecord>& tones() const { return tones_; }
    std::uint64_t clockReadings() const { return clockReadings_; }
    std::uint64_t frameTicks() const { return frameTicks_; }

    // Called at every service point with the screen and the virtual time.
    std::function<void(const Screen&, std::int64_t)> frameObserver;

    // --- Platform ---
    void openDisplay() override;
    void closeDisplay() override;
    void offerFrame(const Screen& screen) override;
    std::int32_t clockHundredths() override;
    void idle() override {}
    void frameTick() override;
    std::optional<KeyText> takeKey() override;
    bool waitForKeyQueued(double seconds) override;
    bool waitForKeyDown(double seconds) override;
    double toneBacklogSeconds() override;
    void queueTone(double frequencyHz, double seconds) override;
    void silenceTones() override;
    void waitBriefly(double seconds) override;

private:
    void advanceTo(std::int64_t t);
    void releaseDueKeys();
    std::optional<std::int64_t> nextKeyDownAt() const;

    Options options_;
    std::int64_t now_ = 0;
    std::deque<ScriptedKey> script_;  // sorted by time, not yet pressed
    std::deque<KeyText> queue_;       // pressed, not yet read
    bool displayOpen_ = false;
    int openCount_ = 0;
    std::int64_t toneEnd_ = 0;
    std::vector<ToneRecord> tones_;
    std::uint64_t clockReadings_ = 0;
    std::uint64_t frameTicks_ = 0;
};

}  // namespace vt
