#include "web/browser_page.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "device/screen.h"

namespace {

// clang-format off
EM_JS(double, vt_page_now, (), { return performance.now(); });
// Until the time given, or a key for the show; -1: no end.
EM_ASYNC_JS(void, vt_page_sleep_until_key, (double untilMs), {
    await VT.keys.sleep(untilMs < 0 ? Infinity : untilMs);
});
EM_ASYNC_JS(void, vt_page_sleep_until_started, (), { await VT.page.started; });
// The next key for the show, its time written to atMs; -1 when there is none.
EM_JS(int, vt_page_next_key, (double* atMs), {
    const k = VT.keys.queue.shift();
    if (!k) return -1;
    HEAPF64[atMs >> 3] = k.atMs;
    return k.code;
});
// The rows' spans: pairs of int32, from and to, for each of the 480 rows.
EM_JS(void, vt_page_show_picture, (const unsigned char* rgba, int bytes, const int* rows, int left, int top, int right,
                                   int bottom, double showNanos), {
    VT.picture.show(HEAPU8.subarray(rgba, rgba + bytes), HEAP32.subarray(rows >> 2, (rows >> 2) + 960),
                    {left: left, top: top, right: right, bottom: bottom}, showNanos);
});
EM_JS(void, vt_page_play_tone, (double startIn, double hz, double seconds), { VT.sound.play(startIn, hz, seconds); });
EM_JS(void, vt_page_silence, (), { VT.sound.silence(); });
// clang-format on

}  // namespace

namespace vt {

double BrowserPage::nowMs() { return vt_page_now(); }

void BrowserPage::sleepUntil(double ms) {
    mayHaveKeys_ = true;
    const double left = std::ceil(ms - vt_page_now());
    emscripten_sleep(left > 0 ? static_cast<unsigned>(left) : 0u);
}

void BrowserPage::sleepUntilKey(std::optional<double> ms) {
    mayHaveKeys_ = true;
    vt_page_sleep_until_key(ms ? std::max(*ms, 0.0) : -1.0);
}

void BrowserPage::sleepUntilStarted() {
    mayHaveKeys_ = true;
    vt_page_sleep_until_started();
}

void BrowserPage::takeKeys(std::vector<Key>& into) {
    if (!mayHaveKeys_) return;
    mayHaveKeys_ = false;
    double at = 0;
    for (int code; (code = vt_page_next_key(&at)) >= 0;) into.push_back({code, at});
}

void BrowserPage::showPicture(const std::uint8_t* rgba, const Changes& changes, std::int64_t showNanos) {
    vt_page_show_picture(rgba, 4 * kPixelCount, changes.rows.data(), changes.left, changes.top, changes.right,
                         changes.bottom, static_cast<double>(showNanos));
}

void BrowserPage::playTone(double startInSeconds, double frequencyHz, double seconds) {
    vt_page_play_tone(startInSeconds, frequencyHz, seconds);
}

void BrowserPage::silenceTones() { vt_page_silence(); }

}  // namespace vt
