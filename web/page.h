#pragma once
// What the web platform needs from the page it plays in: the page's clock,
// turns for the browser, the viewer's start, the keys pressed, a canvas and
// tones. The browser's side (web/browser_page.h) calls the page's script; tests
// give a page of their own.
//
// Everything runs on the page's one thread: the show has the thread until it
// sleeps, and while it sleeps the browser handles events and paints.
#include <cstdint>
#include <optional>
#include <vector>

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
    // The picture from show time `showNanos` on: 640 x 480 pixels of R, G, B, A bytes.
    virtual void showPicture(const std::uint8_t* rgba, std::int64_t showNanos) = 0;
    // A square wave, starting `startInSeconds` from now.
    virtual void playTone(double startInSeconds, double frequencyHz, double seconds) = 0;
    virtual void silenceTones() = 0;
};

}  // namespace vt
