#pragma once
// What the device layer needs from the machine: a display to show snapshots
// of the screen, a time-of-day clock, a key source, a tone sink, and ways to
// wait. Three backends implement it, all on the same show clock
// (show_clock.h, clocked_platform.h): the headless one (tests, tools), the
// SDL window and the web page. Scenes never see this interface; only Device
// does.
#include <cstdint>
#include <optional>
#include <string>

#include "device/screen.h"

namespace vt {

// A key as the show sees it: one byte (a character code) or two (0, scan code).
using KeyText = std::string;
// The key text of an extended key (arrows, F-keys...): 0, then its scan code.
inline KeyText extendedKey(int scanCode) { return KeyText{'\0', static_cast<char>(scanCode)}; }

class Platform {
public:
    virtual ~Platform() = default;

    // --- display ---
    virtual void openDisplay() = 0;   // setMode
    virtual void closeDisplay() = 0;  // end of program; safe to call twice
    // Called by the device at its service points (clock reads, key polls,
    // waits), always on the show's thread. Which pictures reach the display is
    // the backend's to decide. The screen outlives the display, so a backend
    // may keep the reference until closeDisplay and read it in later calls on
    // that thread.
    virtual void offerFrame(const Screen& screen) = 0;
    // A scene's unpaced frame loop begins or ends: while one runs, only its
    // frame ticks give the display a new picture. Never throws.
    virtual void beginFrameLoop() noexcept = 0;
    virtual void endFrameLoop() noexcept = 0;

    // --- clock ---
    // Hundredths of a second since local midnight, 0..8639999, as the timer
    // tick clock shows it (rises in steps of 5 or 6).
    virtual std::int32_t clockHundredths() = 0;
    // Once per frame of an unpaced frame loop, with the frame's picture
    // complete: hold the loop to the frame rate.
    virtual void frameTick(const Screen& screen) = 0;

    // --- keys ---
    // Oldest queued key, removed; nothing when the queue is empty. Never waits.
    virtual std::optional<KeyText> takeKey() = 0;
    // Waits until a key is queued (or `seconds` have passed, when >= 0).
    // Returns whether a key is queued.
    virtual bool waitForKeyQueued(double seconds) = 0;
    // Waits up to `seconds` (forever when < 0) or until any key goes down,
    // modifiers alone included. Returns whether a key went down.
    virtual bool waitForKeyDown(double seconds) = 0;

    // --- tones ---
    // Seconds of queued and sounding tone still to play.
    virtual double toneBacklogSeconds() = 0;
    virtual void queueTone(double frequencyHz, double seconds) = 0;
    virtual void silenceTones() = 0;
    // Lets time pass while the device waits for the tone queue to drain.
    virtual void waitBriefly(double seconds) = 0;
};

// Turns seconds since local midnight into the reading of a clock driven by the
// 1193180/65536 Hz timer: the start of the current tick, in hundredths.
std::int32_t tickClockHundredths(double secondsSinceMidnight);

}  // namespace vt
