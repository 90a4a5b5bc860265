#pragma once
// The show thread's side of the window platform: every Platform call the show
// makes, and the three places where they meet the main thread, each behind
// its own lock: the latest picture, the key queue, and the quit flag (window
// closed, display gone, or an end signal), which wakes every wait and makes
// the show's next Platform call throw ProgramEnd{0}.
//
// Time, frame pacing and idle sleeps come from the real-time clock
// (real_time_clock.h); tones from SDL audio (sdl_tones.h).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/platform.h"
#include "platform/real_time_clock.h"
#include "platform/sdl_frame.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_tones.h"
#include "platform/sdl_wake.h"

namespace vt {

class SdlShowSide : public Platform {
public:
    // `wake` wakes the main thread when there is something for it.
    explicit SdlShowSide(MainThreadWake& wake);
    SdlShowSide(const SdlShowSide&) = delete;
    SdlShowSide& operator=(const SdlShowSide&) = delete;

    // --- Platform, called on the show thread ---
    void openDisplay() override;
    void closeDisplay() override;
    void offerFrame(const Screen& screen) override;
    std::int32_t clockHundredths() override;
    void idle() override;
    void frameTick() override;
    std::optional<KeyText> takeKey() override;
    bool waitForKeyQueued(double seconds) override;
    bool waitForKeyDown(double seconds) override;
    double toneBacklogSeconds() override;
    void queueTone(double frequencyHz, double seconds) override;
    void silenceTones() override;
    void waitBriefly(double seconds) override;

    // --- the main thread's side ---
    // Queues the keys of `keys` and counts its keys down; empties it.
    void deliverKeys(KeyTranslator::Output& keys);
    // Any thread.
    void requestQuit();
    bool quitRequested() const { return quit_.load(); }
    // The show has set its mode and not yet closed the display.
    bool displayWanted() const { return displayWanted_.load(); }
    // Swaps the latest picture handed over into `front`, when there is a new one.
    bool takeFrame(std::unique_ptr<FrameSnapshot>& front);
    // The display's refresh period: pictures are taken a little more often.
    void setRefreshNanos(std::int64_t nanos) { refreshNanos_.store(nanos); }
    // Once the show thread has ended, before SDL quits.
    void closeTones() { tones_.close(); }

private:
    using Clock = RealTimeClock::Clock;

    void checkQuit() const;
    void publish(const Screen& screen, Clock::time_point now);
    void publishIfDue(Clock::time_point now);
    template <class Ready>
    bool waitUntil(std::optional<Clock::time_point> until, Ready ready);

    MainThreadWake& wake_;

    // Handing over pictures: the show fills back_ and swaps it into ready_.
    std::mutex frameMutex_;
    std::unique_ptr<FrameSnapshot> ready_;
    bool readyFresh_ = false;  // guarded by frameMutex_

    // Keys and quitting, between the threads.
    std::mutex keyMutex_;
    std::condition_variable keyCv_;
    std::deque<KeyText> keys_;       // guarded by keyMutex_
    std::uint64_t keysDown_ = 0;     // guarded by keyMutex_
    std::atomic<bool> quit_{false};  // set under keyMutex_, read anywhere

    std::atomic<bool> displayWanted_{false};
    std::atomic<std::int64_t> refreshNanos_{1'000'000'000 / 60};

    // Show thread only.
    RealTimeClock clock_;
    SdlTones tones_;
    std::unique_ptr<FrameSnapshot> back_;
    std::unique_ptr<FrameSnapshot> lastSent_;
    bool sentAny_ = false;
    std::uint64_t offeredChanges_ = ~0ull;  // Screen::changes of the last picture taken
    const Screen* putOff_ = nullptr;        // changed, but taken too soon after the last
    Clock::time_point nextSnapshotAt_{};
};

}  // namespace vt
