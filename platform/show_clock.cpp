#include "platform/show_clock.h"

#include <algorithm>
#include <cmath>

#include "device/fatal.h"

namespace vt {

ShowClock::ShowClock(Options options, ShowPacer* pacer) : options_(options), pacer_(pacer) {
    stopAt_ = options_.untilNanos;
    if (options_.longestNanos && (!stopAt_ || *options_.longestNanos < *stopAt_)) stopAt_ = options_.longestNanos;
}

void ShowClock::addKey(ScriptedKey key) {
    // After every key of the same time: keys keep the order they were given in.
    auto at = std::upper_bound(script_.begin(), script_.end(), key.atNanos,
                               [](std::int64_t t, const ScriptedKey& k) { return t < k.atNanos; });
    script_.insert(at, std::move(key));
}

void ShowClock::addKeys(std::span<const ScriptedKey> keys) {
    // One sort for them all: keys in no order would make one insertion each
    // a walk through the script.
    script_.insert(script_.end(), keys.begin(), keys.end());
    std::stable_sort(script_.begin(), script_.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.atNanos < b.atNanos; });
}

void ShowClock::advanceTo(std::int64_t t) {
    if (stopAt_ && t >= *stopAt_) {
        now_ = std::max(now_, *stopAt_);
        throw ProgramEnd{0};
    }
    if (t > now_) now_ = t;
}

void ShowClock::endRun() {
    // Nothing will ever end this wait: the run is over, at its limit if it has one.
    advanceTo(options_.untilNanos.value_or(now_));
    throw ProgramEnd{0};
}

std::optional<std::int64_t> ShowClock::deadlineIn(double seconds) const {
    if (seconds < 0) return std::nullopt;
    return now_ + nanosOf(seconds);
}

void ShowClock::pace() {
    if (pacer_) pacer_->keepPace(now_);
}

// ------------------------------------------------------------------ display

void ShowClock::openDisplay() { lastOffered_ = nullptr; }

void ShowClock::closeDisplay() { lastOffered_ = nullptr; }

void ShowClock::handOver(const Screen& screen) {
    // Every picture stands from a show time of its own, so that a time names
    // one picture: the one seen then in the window, and shot in a replay.
    if (handedOverAt_ && now_ <= *handedOverAt_) advanceTo(*handedOverAt_ + kHandOverNanos);
    handedOverAt_ = now_;
    handedOverChanges_ = screen.changes;
    if (onHandOver) onHandOver(screen, now_);
}

void ShowClock::offer(const Screen& screen) {
    lastOffered_ = &screen;
    if (frameLoops_ > 0 || screen.changes == handedOverChanges_) return;
    // Faster than a display could show them, pictures are put off: the next
    // service point after the interval hands over what stands then.
    if (handedOverAt_ && now_ - *handedOverAt_ < kDisplayIntervalNanos) return;
    handOver(screen);
}

void ShowClock::holdBegins() {
    if (frameLoops_ == 0 && lastOffered_ && lastOffered_->changes != handedOverChanges_) handOver(*lastOffered_);
}

// -------------------------------------------------------------------- clock

std::int32_t ShowClock::readClock() {
    ++clockReadings_;
    advanceTo(now_ + kReadingStepNanos);
    pace();
    return tickClockHundredths(options_.startSecondsSinceMidnight +
                               secondsOf(now_));
}

void ShowClock::frameTick(const Screen& screen) {
    lastOffered_ = &screen;
    if (screen.changes != handedOverChanges_) handOver(screen);  // the frame as it is meant to be seen
    ++frameTicks_;
    advanceTo(now_ + kFrameNanos);
    pace();
}

// --------------------------------------------------------------------- keys

void ShowClock::admitLiveKeys(std::optional<std::int64_t> dueBy) {
    if (!pacer_) return;
    arrived_.clear();
    pacer_->takeLiveKeys(arrived_);
    for (auto& k : arrived_) {
        // Outside a wait a key that arrived is due at once, even when the show
        // runs behind real time. Always later than anything the show has looked
        // at, and never before a key pressed earlier (the real clock's origin
        // may have moved meanwhile).
        const std::int64_t pressed = dueBy ? std::min(k.atNanos, *dueBy) : k.atNanos;
        k.atNanos = std::max({pressed, keysSeenUntil_ + 1, lastAdmitted_});
        lastAdmitted_ = k.atNanos;
        admitted_.push_back(k);
        addKey(std::move(k));
    }
}

void ShowClock::check() {
    admitLiveKeys(now_);
    while (!script_.empty() && script_.front().atNanos <= now_) {
        if (script_.front().text.empty()) {
            // A key that types nothing queues nothing.
        } else if (queue_.size() < kKeyQueueLength) {
            queue_.push_back(std::move(script_.front().text));
        } else {
            ++droppedKeys_;
        }
        script_.pop_front();
    }
    keysSeenUntil_ = now_;
}

void ShowClock::checkAnew() {
    advanceTo(now_ + kCheckNanos);
    check();
}

std::optional<KeyText> ShowClock::takeKey() {
    checkAnew();
    if (queue_.empty()) return std::nullopt;
    KeyText k = std::move(queue_.front());
    queue_.pop_front();
    return k;
}

template <class Counts>
bool ShowClock::waitForScriptedKey(std::optional<std::int64_t> deadline, Counts counts) {
    for (;;) {
        const auto next = std::find_if(script_.begin(), script_.end(), counts);
        const bool keyFirst = next != script_.end() && (!deadline || next->atNanos <= *deadline);
        const std::optional<std::int64_t> until = keyFirst ? std::optional(next->atNanos) : deadline;
        if (!until && !pacer_) endRun();
        if (pacer_) {
            const std::size_t before = admitted_.size();
            pacer_->wait(until, true);
            admitLiveKeys(std::nullopt);
            // A key pressed meanwhile may come first: look again.
            if (admitted_.size() != before || !until) continue;
        }
        advanceTo(*until);
        // The wait has looked at the keys up to its end: what arrives now comes after it.
        keysSeenUntil_ = now_;
        check();
        return keyFirst;
    }
}

bool ShowClock::waitForKeyQueued(double seconds) {
    holdBegins();
    checkAnew();
    if (!queue_.empty()) return true;
    const auto deadline = deadlineIn(seconds);
    while (queue_.empty()) {
        if (!waitForScriptedKey(deadline, [](const ScriptedKey& k) { return !k.text.empty(); })) return false;
    }
    return true;
}

bool ShowClock::waitForKeyDown(double seconds) {
    holdBegins();
    checkAnew();
    return waitForScriptedKey(deadlineIn(seconds), [](const ScriptedKey&) { return true; });
}

void ShowClock::waitBriefly(double seconds) {
    holdBegins();
    const auto until = deadlineIn(std::max(seconds, 0.0));
    if (pacer_) pacer_->wait(until, false);
    advanceTo(*until);
}

}  // namespace vt
