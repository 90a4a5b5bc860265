/*
 * Carries pictures from the show thread to the main thread, and keys and the request to quit the
 * other way. Pictures pass through offerFrame and publish, spaced by the display's refresh, into a
 * buffer that takeFrame swaps out under frameMutex_. Keys come in through deliverKeys under
 * keyMutex_; waits for keys, frames and brief pauses sleep on keyCv_ in waitUntil, which also
 * sends a picture that was put off. Once quit is set, the show's calls throw ProgramEnd, except
 * closeDisplay.
 */
#include "platform/sdl_show_side.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "device/fatal.h"

namespace vt {

namespace {
std::optional<RealTimeClock::Clock::time_point> deadlineIn(double seconds) {
    using Clock = RealTimeClock::Clock;
    if (seconds < 0) return std::nullopt;
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

SdlShowSide::SdlShowSide(MainThreadWake& wake)
    : wake_(wake),
      ready_(std::make_unique<FrameSnapshot>()),
      back_(std::make_unique<FrameSnapshot>()),
      lastSent_(std::make_unique<FrameSnapshot>()) {}

// ---------------------------------------------------------------- main thread

void SdlShowSide::deliverKeys(KeyTranslator::Output& keys) {
    // A press may type nothing: with no keys but a keysDown of 1 the count must still go up, since
    // waitForKeyDown looks at that alone.
    if (keys.keys.empty() && keys.keysDown == 0) return;
    {
        std::lock_guard lock(keyMutex_);
        for (auto& k : keys.keys) keys_.push_back(std::move(k));
        keysDown_ += static_cast<std::uint64_t>(keys.keysDown);
    }
    keyCv_.notify_all();
    keys = {};
}

void SdlShowSide::requestQuit() {
    {
        std::lock_guard lock(keyMutex_);
        // Set under the lock although atomic: a wait that has just read false holds keyMutex_
        // until it sleeps, so the notify cannot fall in between and be missed.
        quit_.store(true);
    }
    keyCv_.notify_all();
    wake_.wake();
}

bool SdlShowSide::takeFrame(std::unique_ptr<FrameSnapshot>& front) {
    std::lock_guard lock(frameMutex_);
    if (!readyFresh_) return false;
    std::swap(ready_, front);
    readyFresh_ = false;
    return true;
}

// ---------------------------------------------------------------- show thread

void SdlShowSide::checkQuit() const {
    if (quit_.load(std::memory_order_relaxed)) throw ProgramEnd{0};
}

void SdlShowSide::openDisplay() {
    checkQuit();
    displayWanted_.store(true);
    wake_.wake();
}

void SdlShowSide::closeDisplay() {
    putOff_ = nullptr;
    if (!displayWanted_.exchange(false)) return;
    wake_.wake();
}

void SdlShowSide::offerFrame(const Screen& screen) {
    checkQuit();
    if (screen.changes == offeredChanges_) return;
    const auto now = Clock::now();
    if (now < nextSnapshotAt_) {
        putOff_ = &screen;  // taken when due, at the next call that can wait
        return;
    }
    publish(screen, now);
}

void SdlShowSide::publish(const Screen& screen, Clock::time_point now) {
    offeredChanges_ = screen.changes;
    putOff_ = nullptr;
    // A little less than a refresh, so a loop held to the refresh rate gets
    // every one of its frames through.
    nextSnapshotAt_ = now + std::chrono::nanoseconds(refreshNanos_.load() * 9 / 10);
    if (sentAny_ && screen.pixels == lastSent_->pixels && screen.palette == lastSent_->palette) return;
    sentAny_ = true;
    lastSent_->pixels = screen.pixels;
    lastSent_->palette = screen.palette;
    back_->pixels = screen.pixels;
    back_->palette = screen.palette;
    {
        std::lock_guard lock(frameMutex_);
        // A picture the main thread has not taken comes back in back_ and is overwritten by the
        // next, so the newest wins. back_ then holds an older picture, which is why lastSent_
        // keeps its own copy.
        std::swap(back_, ready_);
        readyFresh_ = true;
    }
    wake_.wake();
}

void SdlShowSide::publishIfDue(Clock::time_point now) {
    if (putOff_ == nullptr || now < nextSnapshotAt_) return;
    if (putOff_->changes != offeredChanges_) {
        publish(*putOff_, now);
    } else {
        putOff_ = nullptr;
    }
}

template <class Ready>
bool SdlShowSide::waitUntil(std::optional<Clock::time_point> until, Ready ready) {
    std::unique_lock lock(keyMutex_);
    for (;;) {
        if (quit_.load()) throw ProgramEnd{0};
        // Looked at before the deadline, so a key that is there when time runs out still counts.
        if (ready()) return true;
        const auto now = Clock::now();
        if (until && now >= *until) return false;
        if (putOff_ != nullptr && now >= nextSnapshotAt_) {
            // publish copies a whole picture, and deliverKeys should not wait for that; starting
            // over then sees whatever changed while the lock was free.
            lock.unlock();
            publishIfDue(now);
            lock.lock();
            continue;
        }
        auto wake = until.value_or(Clock::time_point::max());
        // In a wait of 2 s with a picture due in 10 ms, this sleeps 10 ms, publishes, then sleeps
        // the rest.
        if (putOff_ != nullptr) wake = std::min(wake, nextSnapshotAt_);
        if (wake == Clock::time_point::max()) {
            keyCv_.wait(lock);
        } else {
            keyCv_.wait_until(lock, wake);
        }
    }
}

std::int32_t SdlShowSide::clockHundredths() {
    checkQuit();
    return clock_.clockHundredths();
}

void SdlShowSide::idle() {
    checkQuit();
    publishIfDue(Clock::now());
    std::this_thread::sleep_for(RealTimeClock::kIdleSleep);
    // requestQuit does not cut the sleep short, so a quit during it is caught here.
    checkQuit();
}

void SdlShowSide::frameTick() {
    checkQuit();
    waitUntil(clock_.nextFrame(Clock::now()), [] { return false; });
}

std::optional<KeyText> SdlShowSide::takeKey() {
    checkQuit();
    std::lock_guard lock(keyMutex_);
    if (keys_.empty()) return std::nullopt;
    KeyText k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

bool SdlShowSide::waitForKeyQueued(double seconds) {
    checkQuit();
    return waitUntil(deadlineIn(seconds), [this] { return !keys_.empty(); });
}

bool SdlShowSide::waitForKeyDown(double seconds) {
    checkQuit();
    std::uint64_t before = 0;
    {
        std::lock_guard lock(keyMutex_);
        before = keysDown_;
    }
    // Compared with the count at the start, so keys still queued from before do not end the wait:
    // from 7, only a further press does.
    return waitUntil(deadlineIn(seconds), [this, before] { return keysDown_ != before; });
}

void SdlShowSide::waitBriefly(double seconds) {
    checkQuit();
    waitUntil(deadlineIn(seconds), [] { return false; });
}

double SdlShowSide::toneBacklogSeconds() {
    checkQuit();
    return tones_.backlogSeconds();
}

void SdlShowSide::queueTone(double frequencyHz, double seconds) {
    checkQuit();
    tones_.queue(frequencyHz, seconds);
}

void SdlShowSide::silenceTones() {
    checkQuit();
    tones_.silence();
}

}  // namespace vt
