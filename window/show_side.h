#pragma once
// The show thread's side of the window platform: every Platform call the show
// makes, on the show clock (show_clock.h) held to real time, and the three
// places where they meet the main thread: the latest picture (behind its own
// lock), the keys pressed, and the quit flag (window closed, display gone, or
// an end signal; set under the keys' lock, read anywhere), which wakes every
// wait and makes the show's next Platform call throw ProgramEnd{0}.
//
// Where show time falls on the real clock comes from real_time_clock.h; tones
// from SDL audio (window/tones.h).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/clocked_platform.h"
#include "platform/frame_snapshot.h"
#include "platform/live_show.h"
#include "platform/platform.h"
#include "platform/real_time_clock.h"
#include "platform/show_clock.h"
#include "window/keys.h"
#include "window/tones.h"
#include "window/wake.h"

namespace vt {

class SdlShowSide : private ShowPacer, public ClockedPlatform {
public:
    // `wake` wakes the main thread when there is something for it.
    explicit SdlShowSide(MainThreadWake& wake);
    SdlShowSide(const SdlShowSide&) = delete;
    SdlShowSide& operator=(const SdlShowSide&) = delete;

    // --- on the show thread, before each show ---
    // A show starts afresh: a new show clock with `keys` scripted, its time
    // of day and real-time origin taken at its first call, and no keys of
    // the last show (pressed for it, they stay with it).
    void beginShow(const std::vector<ScriptedKey>& keys);

    // --- Platform, called on the show thread (the show clock's calls: ClockedPlatform) ---
    void openDisplay() override;
    void closeDisplay() override;
    double toneBacklogSeconds() override;
    void queueTone(double frequencyHz, double seconds) override;
    void silenceTones() override;

    // --- the main thread's side ---
    // Hands the keys of `keys` to the show, pressed now; empties it.
    void deliverKeys(KeyTranslator::Output& keys);
    // Any thread.
    void requestQuit();
    bool quitRequested() const { return quit_.load(); }
    // The show has set its mode and not yet closed the display.
    bool displayWanted() const { return displayWanted_.load(); }
    // Swaps the latest picture handed over into `front`, when there is a new one.
    bool takeFrame(std::unique_ptr<FrameSnapshot>& front);
    // Once the show thread has ended, before SDL quits.
    void closeTones() { tones_.close(); }
    // Before the show thread starts: `live` is told how far the show has
    // got, for a replay of it that follows (the recording).
    void followedBy(LiveShow* live) { follower_ = live; }
    // On the show thread, when the show is over however it ended.
    void showOver();

    // Once the show thread has ended, admittedKeys() and
    // startSecondsSinceMidnight() (ClockedPlatform) say what replays the last show.

private:
    using Clock = RealTimePacing::Clock;
    struct LiveKey {
        Clock::time_point at;
        KeyText text;
    };

    ShowClock freshClock();
    // Every Platform call: ends the show when asked to; the first one starts its clock.
    void enter() override;
    void publish(const Screen& screen, std::int64_t showNanos);
    // Blocks until `until` (nothing: no end), a live key with `keysEnd`, or quit.
    void block(std::optional<Clock::time_point> until, bool keysEnd);

    // Sleeps while show time `showNanos` is more than `batch` ahead of real time.
    void paceTo(std::int64_t showNanos, std::int64_t batch);
    // Until the present moment is no more than 4 ms ahead: for what is seen
    // or heard as it happens (pictures, tones).
    void catchUp();

    // --- ShowPacer ---
    void keepPace(std::int64_t showNanos) override;
    void wait(std::optional<std::int64_t> untilNanos, bool keysEnd) override;
    void takeLiveKeys(std::vector<ScriptedKey>& into) override;

    MainThreadWake& wake_;

    // Handing over pictures: the show fills back_ and swaps it into ready_.
    std::mutex frameMutex_;
    std::unique_ptr<FrameSnapshot> ready_;
    bool readyFresh_ = false;  // guarded by frameMutex_

    // Keys and quitting, between the threads.
    std::mutex keyMutex_;
    std::condition_variable keyCv_;
    std::deque<LiveKey> live_;       // guarded by keyMutex_
    std::atomic<bool> quit_{false};  // set under keyMutex_, read anywhere

    std::atomic<bool> displayWanted_{false};

    // Show thread only.
    RealTimePacing pacing_;
    SdlTones tones_;
    std::unique_ptr<FrameSnapshot> back_;
    // The newest picture handed over, where it is now (ready_, or the main
    // thread's, which only reads it): what the next is compared with. Null
    // before the first.
    const FrameSnapshot* latest_ = nullptr;
    LiveShow* follower_ = nullptr;
};

}  // namespace vt
