#pragma once
// What the web platform needs from the page it plays in: the page's clock,
// turns for the browser, the viewer's start, the keys pressed, a canvas and
// tones. The browser's side (web/browser_page.h) calls the page's script; tests
// give a page of their own.
//
// Everything runs on the page's one thread: the show has the thread until it
// sleeps, and while it sleeps the browser handles events and paints.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/screen.h"

namespace vt {

class WebPage {
public:
    struct Key {
        int code = 0;       // as encodeWebKey makes it (web/keys.h)
        double atMs = 0.0;  // when it was pressed, on the page's clock
    };

    virtual ~WebPage() = default;

    // The page's clock, performance.now(): milliseconds.
    virtual double nowMs() = 0;
    // Gives the browser its turn until the page's clock reaches `ms`; a time
    // already past gives it one turn.
    virtual void sleepUntil(double ms) = 0;
    // The same, but ends as soon as a key for the show is pressed (at once if
    // one is waiting); without `ms`, waits for the key alone.
    virtual void sleepUntilKey(std::optional<double> ms) = 0;
    // Gives the browser its turn until the viewer has started the show (the
    // click or key that takes the start overlay away); at once if they have.
    virtual void sleepUntilStarted() = 0;
    // Appends the keys for the show pressed since the last call, oldest first.
    virtual void takeKeys(std::vector<Key>& into) = 0;
    // What a new picture changed: in each row the columns from .. to - 1
    // (from == to: the row is as it was), and the rectangle around them all.
    struct Changes {
        std::array<std::int32_t, 2 * kScreenHeight> rows{};  // from, to of row 0, then of row 1, ...
        int left = 0, top = 0, right = 0, bottom = 0;         // right and bottom: one past the last
        bool any() const { return right > left; }
    };
    // The picture from show time `showNanos` on: 640 x 480 pixels of R, G, B,
    // A bytes, the same as the last one but where `changes` says.
    virtual void showPicture(const std::uint8_t* rgba, const Changes& changes, std::int64_t showNanos) = 0;
    // A square wave, starting `startInSeconds` from now.
    virtual void playTone(double startInSeconds, double frequencyHz, double seconds) = 0;
    virtual void silenceTones() = 0;
};

}  // namespace vt
