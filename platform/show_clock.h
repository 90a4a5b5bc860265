#pragma once
// The show's own time, the same in every backend.
//
// Show time moves only through the show's calls: every clock reading moves it
// on by a fixed step (so every busy wait ends, and ends the same way
// everywhere), a frame tick by one frame, and a wait to its end or to the key
// that ends it. The time of day the show reads is the timer tick clock of
// start + show time.
//
// Keys carry a show time. A key is released into the queue at the first key
// check (a poll or a wait) whose show time is at or after it. A key pressed
// live (in a window) is given the show time of its press, but one later than
// every earlier check and, outside a wait, no later than the check that takes
// it, so that a run replaying the keys it admitted releases each one at the
// same check.
//
// Which pictures reach the display is decided by show time alone: while a
// frame loop runs, the picture at each frame tick; otherwise a changed picture
// at the first service point a display interval after the last one, and at
// the latest as a wait begins. Each picture stands from a show time of its
// own, later than the last one's, so that a show time names one picture.
//
// A backend that plays in real time holds show time to its clock through a
// ShowPacer. Without one the waits take no time at all (the headless runner,
// the tests). Nothing here knows of threads or of any display system.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace vt {

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// Show time in whole nanoseconds, from seconds and back.
inline std::int64_t nanosOf(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(kNanosPerSecond)));
}
inline double secondsOf(std::int64_t nanos) { return static_cast<double>(nanos) / static_cast<double>(kNanosPerSecond); }
// Show time per clock reading. Small enough that the title scene's figure
// passes run as they would on the fastest machine the show was made for
// (hundreds of visits per clock tick, so the rocking is irregular), large
// enough that a second of show takes tens of thousands of readings at most.
inline constexpr std::int64_t kReadingStepNanos = 50'000;
inline constexpr std::int64_t kFrameNanos = kNanosPerSecond / 60;
// Outside frame loops, a changed picture reaches the display at most this often.
inline constexpr std::int64_t kDisplayIntervalNanos = kNanosPerSecond / 60;
// Show time per key check (a poll, the start of a key wait): each check has a
// time of its own, so that a replay tells apart checks with nothing else
// between them, such as the polls of the preparation.
inline constexpr std::int64_t kCheckNanos = 1;
// Show time a handover moves on when the last picture was handed over at the
// same moment (the mode set, then at once a frame tick).
inline constexpr std::int64_t kHandOverNanos = 1;
// Keys the queue holds unread. A key released into a full queue is dropped,
// as a keyboard's buffer drops it, so that a storm of keys cannot queue
// minutes of show; it still ends a pause, as a key that goes down does.
inline constexpr std::size_t kKeyQueueLength = 64;

struct ScriptedKey {
    std::int64_t atNanos = 0;  // show time
    KeyText text;              // empty: a key that types nothing (a modifier alone)
    friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

// How a backend in real time takes part. Its calls may throw ProgramEnd (the
// viewer has closed the window).
class ShowPacer {
public:
    virtual ~ShowPacer() = default;
    // Show time has moved on to `showNanos`: sleep while it is ahead of real time.
    virtual void keepPace(std::int64_t showNanos) = 0;
    // Show time stands still in a wait until `untilNanos` (nothing: no end).
    // Returns when that moment has come in real time, or, with `keysEnd`, as
    // soon as a live key has arrived.
    virtual void wait(std::optional<std::int64_t> untilNanos, bool keysEnd) = 0;
    // Appends the keys that arrived since the last call, in the order pressed,
    // each with the show time of the moment it was pressed.
    virtual void takeLiveKeys(std::vector<ScriptedKey>& into) = 0;
};

class ShowClock {
public:
    struct Options {
        double startSecondsSinceMidnight = 12 * 3600.0;
        std::optional<std::int64_t> untilNanos;  // show time at which the run stops, status 0
        // Show time at which the run stops at the latest, whatever keeps it going;
        // unlike untilNanos, a wait that nothing will end does not go on to it.
        std::optional<std::int64_t> longestNanos;
    };

    explicit ShowClock(Options options, ShowPacer* pacer = nullptr);

    // A picture reaches the display; it stands from the given show time on.
    std::function<void(const Screen&, std::int64_t)> onHandOver;

    // --- set-up and inspection ---
    void setStartSecondsSinceMidnight(double seconds) { options_.startSecondsSinceMidnight = seconds; }
    double startSecondsSinceMidnight() const { return options_.startSecondsSinceMidnight; }
    void addKey(ScriptedKey key);
    // As many addKey calls, in the order given.
    void addKeys(std::span<const ScriptedKey> keys);
    std::int64_t nowNanos() const { return now_; }
    // Moves show time on (never back); at the run's limit, ends it.
    void advanceTo(std::int64_t t);
    std::size_t pendingKeys() const { return script_.size() + queue_.size(); }
    // Keys released into a full queue, and so never read.
    std::uint64_t droppedKeys() const { return droppedKeys_; }
    // The live keys admitted so far, with the show times they were given:
    // the script that replays this run.
    const std::vector<ScriptedKey>& admittedKeys() const { return admitted_; }
    std::uint64_t clockReadings() const { return clockReadings_; }
    std::uint64_t frameTicks() const { return frameTicks_; }

    // --- display ---
    void openDisplay();
    void closeDisplay();
    void offer(const Screen& screen);
    void beginFrameLoop() { ++frameLoops_; }
    void endFrameLoop() {
        if (frameLoops_ > 0) --frameLoops_;
    }

    // --- clock ---
    std::int32_t readClock();
    void frameTick(const Screen& screen);

    // --- keys and waits ---
    std::optional<KeyText> takeKey();
    bool waitForKeyQueued(double seconds);
    bool waitForKeyDown(double seconds);
    void waitBriefly(double seconds);

private:
    void pace();
    void handOver(const Screen& screen);
    // A wait begins: the picture put off last is seen while it lasts.
    void holdBegins();
    // A key check at the current show time: admits live keys, releases due ones.
    void check();
    // A key check at a show time of its own.
    void checkAnew();
    // Keys that arrived; `dueBy`: the latest show time they may be given.
    void admitLiveKeys(std::optional<std::int64_t> dueBy);
    // Waits until a key of the script that `counts` is due, or until
    // `deadline`; true when it was a key.
    template <class Counts>
    bool waitForScriptedKey(std::optional<std::int64_t> deadline, Counts counts);
    [[noreturn]] void endRun();
    std::optional<std::int64_t> deadlineIn(double seconds) const;

    Options options_;
    ShowPacer* pacer_;
    std::optional<std::int64_t> stopAt_;  // the earlier of the run's two ends
    std::int64_t now_ = 0;
    std::deque<ScriptedKey> script_;  // sorted by time, not yet released
    std::deque<KeyText> queue_;       // released, not yet read
    // The latest show time at which the show has looked at the keys: a live
    // key admitted later is given a later time, so a replay cannot see it sooner.
    std::int64_t keysSeenUntil_ = -1;
    std::int64_t lastAdmitted_ = 0;
    std::vector<ScriptedKey> admitted_;
    std::vector<ScriptedKey> arrived_;  // scratch for takeLiveKeys

    const Screen* lastOffered_ = nullptr;
    int frameLoops_ = 0;
    std::optional<std::int64_t> handedOverAt_;
    std::uint64_t handedOverChanges_ = 0;

    std::uint64_t clockReadings_ = 0;
    std::uint64_t frameTicks_ = 0;
    std::uint64_t droppedKeys_ = 0;
};

}  // namespace vt
