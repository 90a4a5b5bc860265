#pragma once
// The web page's backend: the show clock (show_clock.h) held to the page's
// clock, pictures to the page's canvas, keys from its keydown events, tones
// through Web Audio, all through a WebPage (web/page.h).
//
// The show begins as the page loads, so that its first picture is there at
// once, and stops at its first clock reading until the viewer starts it (the
// start overlay): show time stands still meanwhile and keeps to the page's
// clock from the start on. The hold only decides where the show falls on the
// page's clock; in show time it plays as the headless runner plays it.
//
// The show runs on the page's only thread, so it gives the browser its turn:
// whenever show time is a batch ahead of the page's clock it sleeps, waits
// sleep until their end or a key, and a show busy for longer than a frame
// without either (the preparation, a machine too slow for real time) still
// lets the browser paint and read keys between two of its service points.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clocked_platform.h"
#include "platform/platform.h"
#include "platform/real_time_clock.h"
#include "platform/tone_timeline.h"
#include "web/page.h"

namespace vt {

using ScreenPixels = decltype(Screen::pixels);

class WebPlatform : private ShowPacer, public ClockedPlatform {
public:
    // The longest the show keeps the page's thread between two of the browser's turns.
    static constexpr double kLongestTurnMs = 1000.0 / 60;

    WebPlatform(WebPage& page, ShowClock::Options options);

    // Keys for the show, besides those pressed on the page.
    void addKeys(const std::vector<ScriptedKey>& keys);
    // Called once, as soon as the viewer has started the show, before show
    // time moves on: what they chose on the start overlay holds from then.
    std::function<void()> onViewerStart;

    // --- Platform (the show clock's calls: ClockedPlatform) ---
    void openDisplay() override;
    void closeDisplay() override;
    double toneBacklogSeconds() override;
    void queueTone(double frequencyHz, double seconds) override;
    void silenceTones() override;

    // Once the viewer has started the show: sleeps until its present moment
    // is no more than 4 ms ahead of the page's clock. For what the page shows
    // or plays of the show as it happens: pictures, tones, the phase.
    void catchUp();

private:
    using Clock = RealTimePacing::Clock;

    // Every call of the pacer: the first one waits for the viewer, then
    // puts the show's present moment at the page's present one.
    void awaitViewer();
    void publish(const Screen& screen, std::int64_t showNanos);
    // Sleeps while show time `showNanos` is more than `batch` ahead of the page's clock.
    void paceTo(std::int64_t showNanos, std::int64_t batch);
    // A turn for the browser when the show has kept the thread for too long.
    void turnWhenDue(double nowMs);
    Clock::time_point pageTime(double ms) const;
    double pageMs(Clock::time_point t) const;

    // --- ShowPacer ---
    void keepPace(std::int64_t showNanos) override;
    void wait(std::optional<std::int64_t> untilNanos, bool keysEnd) override;
    void takeLiveKeys(std::vector<ScriptedKey>& into) override;

    WebPage& page_;
    RealTimePacing pacing_;
    ToneTimeline tones_;
    double lastTurnMs_ = 0.0;
    std::vector<WebPage::Key> arrived_;  // scratch for takeLiveKeys

    // The picture last shown, and the bytes it went to the page in.
    bool shownAny_ = false;
    ScreenPixels shownPixels_{};
    Palette shownPalette_{};
    std::vector<std::uint8_t> rgba_;
    WebPage::Changes changes_;
};

// Where two pictures differ, row by row, in whole words of eight pixels.
WebPage::Changes changesBetween(const ScreenPixels& before, const ScreenPixels& after);
// Every pixel changed.
WebPage::Changes wholePicture();
// The picture where `changes` says as R, G, B, A bytes through its palette,
// into `out`, which holds the whole picture row by row.
void rgbaPicture(const Screen& screen, const WebPage::Changes& changes, std::uint8_t* out);

}  // namespace vt
