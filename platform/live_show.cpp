/*
 * Passes a running show's start, seed, keys and time from its own thread to a replay's thread. The
 * show's side appends new keys under the mutex and only then stores its time. The replay's side
 * copies out what lies past given_ and sleeps while the show has not got beyond the time it asks
 * about. Once the show has ended, a replay that wants more than it left is stopped by ProgramEnd.
 */
#include "platform/live_show.h"

#include <algorithm>
#include <chrono>

#include "device/fatal.h"

namespace vt {

namespace {
// How long the replay sleeps before it looks at the show's time again: the
// show tells every move of its time without waking anyone.
constexpr auto kLookAgain = std::chrono::milliseconds(2);
}  // namespace

void LiveShow::begin(double startSecondsSinceMidnight) {
    {
        std::lock_guard lock(mutex_);
        start_ = startSecondsSinceMidnight;
    }
    changed_.notify_all();
}

void LiveShow::seeded(double seed) {
    {
        std::lock_guard lock(mutex_);
        seed_ = seed;
    }
    changed_.notify_all();
}

void LiveShow::reached(std::int64_t nowNanos, const std::vector<ScriptedKey>& admitted) {
    if (admitted.size() > published_) {
        {
            std::lock_guard lock(mutex_);
            // Only the tail is copied: with 3 keys published and 5 admitted, entries 3 and 4 are
            // appended.
            keys_.insert(keys_.end(), admitted.begin() + static_cast<std::ptrdiff_t>(published_), admitted.end());
            known_.store(keys_.size(), std::memory_order_release);
        }
        published_ = admitted.size();
        changed_.notify_all();
    }
    // After the keys: a time seen means its keys are there.
    now_.store(nowNanos, std::memory_order_release);
}

void LiveShow::end(std::int64_t nowNanos, const std::vector<ScriptedKey>& admitted) {
    // A later end must neither add keys nor move now_.
    if (ended_.load()) return;
    reached(nowNanos, admitted);
    close();
}

void LiveShow::close() {
    {
        std::lock_guard lock(mutex_);
        if (ended_.load()) return;
        // now_ is still -1 when no time was ever told, so such a show ends at 0. end_ is set
        // before ended_, so whoever sees the flag finds the final value.
        end_ = std::max<std::int64_t>(now_.load(), 0);
        ended_.store(true);
    }
    changed_.notify_all();
}

std::optional<LiveShow::Start> LiveShow::waitForStart() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (start_ && seed_) || ended_.load(); });
    if (!start_ || !seed_) return std::nullopt;
    return Start{*start_, *seed_};
}

std::optional<std::int64_t> LiveShow::endNanos() const {
    std::lock_guard lock(mutex_);
    if (!ended_.load()) return std::nullopt;
    return end_;
}

std::int64_t LiveShow::waitForEnd() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_.load(); });
    return end_;
}

void LiveShow::giveKeys(std::vector<ScriptedKey>& into) {
    into.insert(into.end(), keys_.begin() + static_cast<std::ptrdiff_t>(given_), keys_.end());
    given_ = keys_.size();
}

void LiveShow::stopPast(std::int64_t t) const {
    if (ended_.load() && t > end_) throw ProgramEnd{0};
}

void LiveShow::keysUpTo(std::int64_t t, std::vector<ScriptedKey>& into) {
    // Behind the show, as a replay mostly is, this takes no lock.
    if (!ended_.load() && now_.load(std::memory_order_acquire) > t && known_.load(std::memory_order_acquire) == given_)
        return;
    std::unique_lock lock(mutex_);
    while (!ended_.load() && now_.load(std::memory_order_acquire) <= t) changed_.wait_for(lock, kLookAgain);
    // The keys are handed over before the check that may throw.
    giveKeys(into);
    stopPast(t);
}

void LiveShow::moreKeys(std::vector<ScriptedKey>& into) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return keys_.size() > given_ || ended_.load(); });
    // Keys left over from an ended show are still given; only an empty remainder stops the replay.
    if (keys_.size() == given_) throw ProgramEnd{0};
    giveKeys(into);
}

}  // namespace vt
