/*
 * Runs the show in memory: calls that move or read show time go to the inherited clock, while
 * tones are recorded and their backlog is reckoned at that clock's present time. Observers see
 * pictures and key polls as they happen.
 */
#include "platform/headless.h"

namespace vt {

HeadlessPlatform::HeadlessPlatform() : HeadlessPlatform(Options{}) {}

HeadlessPlatform::HeadlessPlatform(Options options) : ClockedPlatform(options) {
    // frameObserver is looked up at each hand-over, so it may be set or replaced after
    // construction; pictures handed over while the display is closed are not reported.
    clock_.onHandOver = [this](const Screen& screen, std::int64_t at) {
        if (frameObserver && displayOpen_) frameObserver(screen, at);
    };
}

void HeadlessPlatform::addKey(double secondsAfterStart, KeyText text) {
    clock_.addKey({nanosOf(secondsAfterStart), std::move(text)});
}

void HeadlessPlatform::addKeys(const std::vector<ScriptedKey>& keys) {
    clock_.addKeys(keys);
}

void HeadlessPlatform::setNowSeconds(double secondsAfterStart) { clock_.advanceTo(nanosOf(secondsAfterStart)); }

void HeadlessPlatform::advanceSeconds(double seconds) { clock_.advanceTo(nowNanos() + nanosOf(seconds)); }

void HeadlessPlatform::openDisplay() {
    displayOpen_ = true;
    ++openCount_;
    clock_.openDisplay();
}

void HeadlessPlatform::closeDisplay() {
    displayOpen_ = false;
    clock_.closeDisplay();
}

// The observer runs after the poll, whether or not a key came.
std::optional<KeyText> HeadlessPlatform::takeKey() {
    auto key = ClockedPlatform::takeKey();
    if (pollObserver) pollObserver(nowNanos());
    return key;
}

double HeadlessPlatform::toneBacklogSeconds() { return toneTimeline_.backlogSeconds(nowNanos()); }

void HeadlessPlatform::queueTone(double frequencyHz, double seconds) {
    tones_.push_back({nowNanos(), frequencyHz, seconds});
    toneTimeline_.queue(nowNanos(), seconds);
}

void HeadlessPlatform::silenceTones() { toneTimeline_.silence(nowNanos()); }

}  // namespace vt
