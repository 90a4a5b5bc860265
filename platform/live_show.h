#pragma once
// A show playing in real time, as a replay of it on another thread sees it:
// the time of day it started at and its seed, how far its show time has got,
// the live keys it has taken with the show times it gave them, and its end.
//
// The replay never runs ahead of what the show has settled: a key check at
// show time t waits until the show's time has passed t, when every key up to
// t is known (a key the show takes later gets a later time: show_clock.h).
// It may fall far behind and still gives the same pictures. Once the show
// has ended, a replay that gets past its end stops there (ProgramEnd).
//
// The show's thread only tells and never waits; the replay's thread waits.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/show_clock.h"

namespace vt {

class LiveShow : public KeyFeed {
public:
    // --- the show's thread ---
    void begin(double startSecondsSinceMidnight);
    void seeded(double seed);
    // Show time has reached `nowNanos`; `admitted` are the live keys taken so
    // far (a list that only grows). Cheap when no key is new.
    void reached(std::int64_t nowNanos, const std::vector<ScriptedKey>& admitted);
    // The show is over at `nowNanos`; the first end counts.
    void end(std::int64_t nowNanos, const std::vector<ScriptedKey>& admitted);
    // Any thread: no more of the show will come; it ends where it was told
    // it had got to (nowhere, when it never began).
    void close();

    // --- the replay's thread ---
    struct Start {
        double startSecondsSinceMidnight = 0;
        double seed = 0;
    };
    // Blocks until the show has its seed; nothing when it ended before.
    std::optional<Start> waitForStart();
    // Any thread: the show time it ended at, once it has.
    std::optional<std::int64_t> endNanos() const;
    // Blocks until the show has ended; its end.
    std::int64_t waitForEnd();
    void keysUpTo(std::int64_t t, std::vector<ScriptedKey>& into) override;
    void moreKeys(std::vector<ScriptedKey>& into) override;

private:
    // Under mutex_: appends the keys not given yet.
    void giveKeys(std::vector<ScriptedKey>& into);
    // The show's end is known and lies before `t`: the replay stops.
    void stopPast(std::int64_t t) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // keys, the seed or the end: not every move of time
    std::atomic<std::int64_t> now_{-1};
    std::atomic<std::size_t> known_{0};  // keys_.size()
    std::atomic<bool> ended_{false};
    // Guarded by mutex_.
    std::optional<double> start_, seed_;
    std::vector<ScriptedKey> keys_;
    std::int64_t end_ = 0;
    // The replay's thread only.
    std::size_t given_ = 0;
    // The show's thread only.
    std::size_t published_ = 0;
};

}  // namespace vt
