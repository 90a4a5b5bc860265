#include "platform/headless.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {
std::int64_t nanosOf(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(kNanosPerSecond)));
}
}  // namespace

HeadlessPlatform::HeadlessPlatform() : HeadlessPlatform(Options{}) {}

HeadlessPlatform::HeadlessPlatform(Options options) : clock_(options) {
    clock_.onHandOver = [this](const Screen& screen, std::int64_t at) {
        if (frameObserver && displayOpen_) frameObserver(screen, at);
    };
}

void HeadlessPlatform::addKey(double secondsAfterStart, KeyText text) {
    clock_.addKey({nanosOf(secondsAfterStart), std::move(text)});
}

void HeadlessPlatform::addKeys(const std::vector<ScriptedKey>& keys) {
    for (const auto& k : keys) clock_.addKey(k);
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

void HeadlessPlatform::offerFrame(const Screen& screen) { clock_.offer(screen); }

std::int32_t HeadlessPlatform::clockHundredths() { return clock_.readClock(); }

void HeadlessPlatform::frameTick(const Screen& screen) { clock_.frameTick(screen); }

std::optional<KeyText> HeadlessPlatform::takeKey() {
    auto key = clock_.takeKey();
    if (pollObserver) pollObserver(nowNanos());
    return key;
}

bool HeadlessPlatform::waitForKeyQueued(double seconds) { return clock_.waitForKeyQueued(seconds); }

bool HeadlessPlatform::waitForKeyDown(double seconds) { return clock_.waitForKeyDown(seconds); }

double HeadlessPlatform::toneBacklogSeconds() {
    const std::int64_t now = nowNanos();
    return toneEnd_ > now ? static_cast<double>(toneEnd_ - now) / kNanosPerSecond : 0.0;
}

void HeadlessPlatform::queueTone(double frequencyHz, double seconds) {
    const std::int64_t now = nowNanos();
    tones_.push_back({now, frequencyHz, seconds});
    toneEnd_ = std::max(toneEnd_, now) + nanosOf(seconds);
}

void HeadlessPlatform::silenceTones() { toneEnd_ = nowNanos(); }

void HeadlessPlatform::waitBriefly(double seconds) { clock_.waitBriefly(seconds); }

}  // namespace vt
