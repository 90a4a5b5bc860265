/*
 * Holds the show to the page's clock and carries its pictures, keys and tones across a WebPage. A
 * screen handed over by clock_ reaches publish, which finds what differs from the last one sent,
 * waits for its moment and converts just those spans. The pacer's calls pass through awaitViewer
 * first, since show time can be mapped to page time only once pacing_ has started. Sleeps in the
 * pacing code renew lastTurnMs_, from which turnWhenDue tells how long the browser has gone
 * without a turn.
 */
#include "web/platform.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "web/keys.h"

namespace vt {

namespace {

// The bytes of every pair of attributes through the palette, eight at a time.
std::array<std::uint64_t, 256> pairBytes(const Palette& palette) {
    std::array<std::uint8_t, 4 * 16> one{};
    for (std::size_t i = 0; i < 16; ++i) {
        const Rgb6 c = palette[i];
        one[4 * i] = to8Bit(c.r);
        one[4 * i + 1] = to8Bit(c.g);
        one[4 * i + 2] = to8Bit(c.b);
        one[4 * i + 3] = 255;
    }
    std::array<std::uint64_t, 256> pairs{};
    // The low four bits choose the left pixel, the high four the right: entry 0x21 holds colour 1,
    // then colour 2.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &one[4 * (i & 15)], 4);
        std::memcpy(bytes + 4, &one[4 * (i >> 4)], 4);
        std::memcpy(&pairs[i], bytes, 8);
    }
    return pairs;
}

// The first and one past the last column in which two rows differ, in whole
// words of eight pixels; {0, 0} when they are the same.
std::pair<int, int> differingColumns(const std::uint8_t* a, const std::uint8_t* b) {
    constexpr int kWords = kScreenWidth / 8;
    auto word = [](const std::uint8_t* p, int i) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * i, 8);
        return w;
    };
    int first = 0;
    while (first < kWords && word(a, first) == word(b, first)) ++first;
    if (first == kWords) return {0, 0};
    // Word `first` differs, so the search from the end stops there at the latest and needs no
    // bound. Rows that differ in columns 10 and 30 alone give words 1 to 3, hence {8, 32}.
    int last = kWords;
    while (word(a, last - 1) == word(b, last - 1)) --last;
    return {8 * first, 8 * last};
}

}  // namespace

WebPage::Changes changesBetween(const ScreenPixels& before, const ScreenPixels& after) {
    WebPage::Changes c;
    c.left = kScreenWidth;
    c.top = kScreenHeight;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        const auto [from, to] = differingColumns(before.data() + row, after.data() + row);
        c.rows[2 * static_cast<std::size_t>(y)] = from;
        c.rows[2 * static_cast<std::size_t>(y) + 1] = to;
        if (from == to) continue;
        c.top = std::min(c.top, y);
        c.bottom = y + 1;
        c.left = std::min(c.left, from);
        c.right = std::max(c.right, to);
    }
    // A differing row sets bottom to at least 1, so 0 here means that no row differed, and the
    // starting edges give way to an empty box.
    if (c.bottom == 0) c.left = c.top = c.right = 0;
    return c;
}

WebPage::Changes wholePicture() {
    WebPage::Changes c;
    for (std::size_t y = 0; y < kScreenHeight; ++y) c.rows[2 * y + 1] = kScreenWidth;
    c.right = kScreenWidth;
    c.bottom = kScreenHeight;
    return c;
}

// Bytes outside the spans are left alone, so `out` must already hold the same picture there; rgba_
// is kept between calls for this, in step with shownPixels_.
void rgbaPicture(const Screen& screen, const WebPage::Changes& changes, std::uint8_t* out) {
    const auto pairs = pairBytes(screen.palette);
    const std::uint8_t* p = screen.pixels.data();
    for (int y = changes.top; y < changes.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        // The spans start at even columns and end at even ones: whole pairs.
        const std::size_t from = row + static_cast<std::size_t>(changes.rows[2 * static_cast<std::size_t>(y)]);
        const std::size_t to = row + static_cast<std::size_t>(changes.rows[2 * static_cast<std::size_t>(y) + 1]);
        for (std::size_t i = from; i < to; i += 2) {
            const std::uint64_t two = pairs[(p[i] & 15) | ((p[i + 1] & 15) << 4)];
            std::memcpy(out + 4 * i, &two, 8);
        }
    }
}

// ShowPacer is the first base, so it exists when ClockedPlatform is given `this`; page_, pacing_
// and the other members do not yet.
WebPlatform::WebPlatform(WebPage& page, ShowClock::Options options)
    : ClockedPlatform(options, this), page_(page), rgba_(4 * static_cast<std::size_t>(kPixelCount)) {
    clock_.onHandOver = [this](const Screen& screen, std::int64_t at) { publish(screen, at); };
}

void WebPlatform::addKeys(const std::vector<ScriptedKey>& keys) {
    clock_.addKeys(keys);
}

WebPlatform::Clock::time_point WebPlatform::pageTime(double ms) const {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

double WebPlatform::pageMs(Clock::time_point t) const {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// ------------------------------------------------------------------ display

void WebPlatform::openDisplay() { clock_.openDisplay(); }

// The canvas keeps the last picture: the closing line stays when the show is over.
void WebPlatform::closeDisplay() { clock_.closeDisplay(); }

// Only what changed goes to the canvas: a new palette changes every pixel.
void WebPlatform::publish(const Screen& screen, std::int64_t showNanos) {
    changes_ = shownAny_ && screen.palette == shownPalette_ ? changesBetween(shownPixels_, screen.pixels)
                                                            : wholePicture();
    if (!changes_.any()) return;
    catchUp();  // a picture is seen at its moment
    shownAny_ = true;
    shownPixels_ = screen.pixels;
    shownPalette_ = screen.palette;
    rgbaPicture(screen, changes_, rgba_.data());
    page_.showPicture(rgba_.data(), changes_, showNanos);
}

// ---------------------------------------------------------------- the pacer

void WebPlatform::awaitViewer() {
    if (pacing_.started()) return;
    page_.sleepUntilStarted();
    if (onViewerStart) onViewerStart();
    // Read after onViewerStart, so that the time the callback takes does not count as show time.
    lastTurnMs_ = page_.nowMs();
    const auto shown = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(clock_.nowNanos()));
    // The argument is the page time at which show time 0 falls. With the show at 200 ms and the
    // page at 5000 ms it is 4800 ms, so show time 1200 ms falls at 6000 ms.
    pacing_.start(pageTime(lastTurnMs_) - shown);
}

void WebPlatform::turnWhenDue(double nowMs) {
    if (nowMs - lastTurnMs_ < kLongestTurnMs) return;
    // The moment asked for has already come: the call is there to hand over the thread. After a
    // turn at 100 ms, a call at 110 ms returns above and one at 117 ms gets here.
    page_.sleepUntil(nowMs);
    lastTurnMs_ = page_.nowMs();
}

void WebPlatform::keepPace(std::int64_t showNanos) { paceTo(showNanos, RealTimePacing::kReadingBatchNanos); }

void WebPlatform::catchUp() {
    // Before the viewer starts, the first pictures stand and nothing waits.
    if (pacing_.started()) paceTo(clock_.nowNanos(), RealTimePacing::kBatchNanos);
}

void WebPlatform::paceTo(std::int64_t showNanos, std::int64_t batch) {
    awaitViewer();
    if (!pacing_.needsLook(showNanos, batch)) return;
    const double now = page_.nowMs();
    if (const auto until = pacing_.sleepUntil(showNanos, pageTime(now), batch)) {
        page_.sleepUntil(pageMs(*until));
        lastTurnMs_ = page_.nowMs();
        return;
    }
    turnWhenDue(now);
}

void WebPlatform::wait(std::optional<std::int64_t> untilNanos, bool keysEnd) {
    awaitViewer();
    const auto until = untilNanos ? std::optional(pageMs(pacing_.realTimeOf(*untilNanos))) : std::nullopt;
    // Without a deadline only a key can end the wait, so it takes this path even when keysEnd is
    // false.
    if (keysEnd || !until) {
        page_.sleepUntilKey(until);
    } else {
        page_.sleepUntil(*until);
    }
    lastTurnMs_ = page_.nowMs();
}

void WebPlatform::takeLiveKeys(std::vector<ScriptedKey>& into) {
    awaitViewer();
    // Keydown events arrive only while the browser has the thread; a show that polls for keys in a
    // loop without sleeping would otherwise never see one.
    turnWhenDue(page_.nowMs());
    arrived_.clear();
    page_.takeKeys(arrived_);
    for (const auto& k : arrived_) {
        // The key gets the show time of its press, not of this call.
        into.push_back({pacing_.showTimeOf(pageTime(k.atMs)), decodeWebKey(k.code).text});
    }
}

// -------------------------------------------------------------------- tones

double WebPlatform::toneBacklogSeconds() {
    return tones_.backlogSeconds(clock_.nowNanos());
}

void WebPlatform::queueTone(double frequencyHz, double seconds) {
    const std::int64_t now = clock_.nowNanos();
    catchUp();  // a tone is heard from its moment
    const std::int64_t start = tones_.queue(now, seconds);
    // The page takes the start as a delay from now: a tone placed at 2.5 s when the show is at 2.0
    // s goes out with 0.5.
    page_.playTone(secondsOf(start - now), frequencyHz, seconds);
}

void WebPlatform::silenceTones() {
    catchUp();
    tones_.silence(clock_.nowNanos());
    page_.silenceTones();
}

}  // namespace vt
