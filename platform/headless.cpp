#include "platform/headless.h"

#include <algorithm>
#include <cmath>

#include "device/fatal.h"

namespace vt {

HeadlessPlatform::HeadlessPlatform() : HeadlessPlatform(Options{}) {}
HeadlessPlatform::HeadlessPlatform(Options options) : options_(options) {}

void HeadlessPlatform::addKey(double secondsAfterStart, KeyText text) {
    ScriptedKey key{static_cast<std::int64_t>(std::llround(secondsAfterStart * kNanosPerSecond)), std::move(text)};
    auto at = std::upper_bound(script_.begin(), script_.end(), key.atNanos,
                               [](std::int64_t t, const ScriptedKey& k) { return t < k.atNanos; });
    script_.insert(at, std::move(key));
}

void HeadlessPlatform::addKeys(const std::vector<ScriptedKey>& keys) {
    for (const auto& k : keys) addKey(static_cast<double>(k.atNanos) / kNanosPerSecond, k.text);
}

void HeadlessPlatform::setNowSeconds(double secondsAfterStart) {
    now_ = static_cast<std::int64_t>(std::llround(secondsAfterStart * kNanosPerSecond));
}

void HeadlessPlatform::advanceSeconds(double seconds) {
    advanceTo(now_ + static_cast<std::int64_t>(std::llround(seconds * kNanosPerSecond)));
}

void HeadlessPlatform::advanceTo(std::int64_t t) {
    if (options_.untilNanos && t >= *options_.untilNanos) {
        now_ = *options_.untilNanos;
        throw ProgramEnd{0};
    }
    if (t > now_) now_ = t;
}

void HeadlessPlatform::holdUntil(std::int64_t t) {
    advanceTo(t);
    if (frameObserver && lastOffered_ && displayOpen_) frameObserver(*lastOffered_, now_);
}

void HeadlessPlatform::releaseDueKeys() {
    while (!script_.empty() && script_.front().atNanos <= now_) {
        if (!script_.front().text.empty()) queue_.push_back(std::move(script_.front().text));
        script_.pop_front();
    }
}

std::optional<std::int64_t> HeadlessPlatform::nextKeyDownAt() const {
    if (script_.empty()) return std::nullopt;
    return script_.front().atNanos;
}

void HeadlessPlatform::openDisplay() {
    displayOpen_ = true;
    ++openCount_;
}

void HeadlessPlatform::closeDisplay() {
    displayOpen_ = false;
    lastOffered_ = nullptr;
}

void HeadlessPlatform::offerFrame(const Screen& screen) {
    lastOffered_ = &screen;
    if (frameObserver) frameObserver(screen, now_);
}

std::int32_t HeadlessPlatform::clockHundredths() {
    ++clockReadings_;
    advanceTo(now_ + options_.readingStepNanos);
    const double seconds = options_.startSecondsSinceMidnight + static_cast<double>(now_) / kNanosPerSecond;
    return tickClockHundredths(seconds);
}

void HeadlessPlatform::frameTick() {
    ++frameTicks_;
    advanceTo(now_ + options_.frameNanos);
}

std::optional<KeyText> HeadlessPlatform::takeKey() {
    releaseDueKeys();
    if (queue_.empty()) return std::nullopt;
    KeyText k = std::move(queue_.front());
    queue_.pop_front();
    return k;
}

bool HeadlessPlatform::waitForKeyQueued(double seconds) {
    releaseDueKeys();
    const std::int64_t deadline =
        seconds < 0 ? INT64_MAX : now_ + static_cast<std::int64_t>(std::llround(seconds * kNanosPerSecond));
    while (queue_.empty()) {
        // Jump to the next scripted key that queues something.
        auto it = std::find_if(script_.begin(), script_.end(), [](const ScriptedKey& k) { return !k.text.empty(); });
        if (it == script_.end() || it->atNanos > deadline) {
            if (deadline == INT64_MAX) {
                // Nothing will ever be pressed: the run is over.
                advanceTo(options_.untilNanos.value_or(now_));
                throw ProgramEnd{0};
            }
            holdUntil(deadline);
            return false;
        }
        holdUntil(it->atNanos);
        releaseDueKeys();
    }
    return true;
}

bool HeadlessPlatform::waitForKeyDown(double seconds) {
    releaseDueKeys();
    const auto next = nextKeyDownAt();
    if (seconds < 0) {
        if (!next) {
            advanceTo(options_.untilNanos.value_or(now_));
            throw ProgramEnd{0};
        }
        holdUntil(*next);
        releaseDueKeys();
        return true;
    }
    const std::int64_t deadline = now_ + static_cast<std::int64_t>(std::llround(seconds * kNanosPerSecond));
    if (next && *next <= deadline) {
        holdUntil(*next);
        releaseDueKeys();
        return true;
    }
    holdUntil(deadline);
    return false;
}

double HeadlessPlatform::toneBacklogSeconds() {
    return toneEnd_ > now_ ? static_cast<double>(toneEnd_ - now_) / kNanosPerSecond : 0.0;
}

void HeadlessPlatform::queueTone(double frequencyHz, double seconds) {
    tones_.push_back({now_, frequencyHz, seconds});
    const std::int64_t start = std::max(toneEnd_, now_);
    toneEnd_ = start + static_cast<std::int64_t>(std::llround(seconds * kNanosPerSecond));
}

void HeadlessPlatform::silenceTones() { toneEnd_ = now_; }

void HeadlessPlatform::waitBriefly(double seconds) {
    holdUntil(now_ + static_cast<std::int64_t>(std::llround(seconds * kNanosPerSecond)));
}

}  // namespace vt
