/*
 * Lets the show run on its own clock while another thread draws and reads keys. Three snapshots
 * change hands by pointer: publish() fills back_ and swaps it with ready_, and takeFrame() swaps
 * ready_ with the caller's. Keys travel the other way through live_, stamped with real time and
 * turned into show time when taken. Sleeping is done in block(), on the condition variable that
 * keys and quitting notify.
 */
#include "window/show_side.h"

#include <utility>

#include "device/fatal.h"

namespace vt {

SdlShowSide::SdlShowSide(MainThreadWake& wake)
    : ClockedPlatform(ShowClock::Options{}, this),
      wake_(wake),
      ready_(std::make_unique<FrameSnapshot>()),
      back_(std::make_unique<FrameSnapshot>()) {
    clock_ = freshClock();
}

// The constructor and beginShow() both take their clock from here, since a clock without this
// onHandOver would not reach publish().
ShowClock SdlShowSide::freshClock() {
    ShowClock clock(ShowClock::Options{}, this);
    clock.onHandOver = [this](const Screen& screen, std::int64_t at) { publish(screen, at); };
    return clock;
}

// ---------------------------------------------------------------- main thread

void SdlShowSide::deliverKeys(KeyTranslator::Output& keys) {
    if (keys.keys.empty()) return;
    const auto now = Clock::now();
    {
        std::lock_guard lock(keyMutex_);
        for (auto& k : keys.keys) live_.push_back({now, std::move(k)});
    }
    keyCv_.notify_all();
    keys.keys.clear();
}

void SdlShowSide::requestQuit() {
    {
        // The lock matters though quit_ is atomic: block() tests it and then waits under the same
        // lock, so the flag cannot be set between the two and its notification missed.
        std::lock_guard lock(keyMutex_);
        quit_.store(true);
    }
    keyCv_.notify_all();
    wake_.wake();
}

bool SdlShowSide::takeFrame(std::unique_ptr<FrameSnapshot>& front) {
    std::lock_guard lock(frameMutex_);
    if (!readyFresh_) return false;
    std::swap(ready_, front);
    // Without this a second call would swap the older picture back in.
    readyFresh_ = false;
    return true;
}

// ---------------------------------------------------------------- show thread

void SdlShowSide::beginShow(const std::vector<ScriptedKey>& keys) {
    clock_ = freshClock();
    clock_.addKeys(keys);
    pacing_ = RealTimePacing{};
    std::lock_guard lock(keyMutex_);
    live_.clear();
}

void SdlShowSide::enter() {
    // Relaxed is enough, as no other data is read on the strength of the flag.
    if (quit_.load(std::memory_order_relaxed)) throw ProgramEnd{0};
    if (!pacing_.started()) {
        clock_.setStartSecondsSinceMidnight(secondsSinceMidnightNow());
        pacing_.start(Clock::now());
        if (follower_) follower_->begin(clock_.startSecondsSinceMidnight());
    }
    // What the last call settled: its time and the keys it took.
    if (follower_) follower_->reached(clock_.nowNanos(), clock_.admittedKeys());
}

void SdlShowSide::showOver() {
    if (follower_) follower_->end(clock_.nowNanos(), clock_.admittedKeys());
}

void SdlShowSide::openDisplay() {
    enter();
    clock_.openDisplay();
    displayWanted_.store(true);
    wake_.wake();
}

void SdlShowSide::closeDisplay() {
    clock_.closeDisplay();
    // Only a display that was wanted causes a wake, so closing twice wakes once.
    if (!displayWanted_.exchange(false)) return;
    wake_.wake();
}

void SdlShowSide::publish(const Screen& screen, std::int64_t showNanos) {
    // Reads latest_ without the lock: publish() itself is what replaces pictures, and the main
    // thread leaves the one it holds unchanged.
    if (latest_ != nullptr && screen.pixels == latest_->pixels && screen.palette == latest_->palette) return;
    catchUp();  // a picture is seen at its moment
    back_->pixels = screen.pixels;
    back_->palette = screen.palette;
    back_->showNanos = showNanos;
    {
        std::lock_guard lock(frameMutex_);
        // back_ now has either a picture never taken, which is dropped, or one the main thread
        // gave back. Nobody else can reach it, so the next call fills it without the lock.
        std::swap(back_, ready_);
        readyFresh_ = true;
        // Noted before the lock goes, since takeFrame() may swap ready_ away right after.
        latest_ = ready_.get();
    }
    wake_.wake();
}

void SdlShowSide::block(std::optional<Clock::time_point> until, bool keysEnd) {
    std::unique_lock lock(keyMutex_);
    for (;;) {
        // Tested first on every turn, so quitting wins over a key or a deadline already past; the
        // loop also covers wakes without a cause.
        if (quit_.load()) throw ProgramEnd{0};
        if (keysEnd && !live_.empty()) return;
        if (!until) {
            keyCv_.wait(lock);
        } else if (Clock::now() >= *until) {
            return;
        } else {
            keyCv_.wait_until(lock, *until);
        }
    }
}

void SdlShowSide::paceTo(std::int64_t showNanos, std::int64_t batch) {
    if (!pacing_.needsLook(showNanos, batch)) return;
    // With keysEnd false a key pressed meanwhile stays in live_ and does not shorten the sleep.
    if (const auto until = pacing_.sleepUntil(showNanos, Clock::now(), batch)) block(until, false);
}

void SdlShowSide::catchUp() { paceTo(clock_.nowNanos(), RealTimePacing::kBatchNanos); }

void SdlShowSide::keepPace(std::int64_t showNanos) { paceTo(showNanos, RealTimePacing::kReadingBatchNanos); }

void SdlShowSide::wait(std::optional<std::int64_t> untilNanos, bool keysEnd) {
    block(untilNanos ? std::optional(pacing_.realTimeOf(*untilNanos)) : std::nullopt, keysEnd);
}

void SdlShowSide::takeLiveKeys(std::vector<ScriptedKey>& into) {
    std::lock_guard lock(keyMutex_);
    for (auto& k : live_) into.push_back({pacing_.showTimeOf(k.at), std::move(k.text)});
    live_.clear();
}

// enter() has to come before catchUp(): on a show's first call it sets the real-time origin that
// pacing measures from.
double SdlShowSide::toneBacklogSeconds() {
    enter();
    catchUp();  // tones are heard at their moment
    return tones_.backlogSeconds();
}

void SdlShowSide::queueTone(double frequencyHz, double seconds) {
    enter();
    catchUp();
    tones_.queue(frequencyHz, seconds);
}

void SdlShowSide::silenceTones() {
    enter();
    catchUp();
    tones_.silence();
}

}  // namespace vt
