#pragma once
// The page the show plays in, in a browser: a WebPage (web/page.h) over the
// page's script (web/js/*.js, the VT object). Built with Emscripten only; the
// sleeps give the browser its turn through Asyncify.
#include "web/page.h"

namespace vt {

class BrowserPage : public WebPage {
public:
    double nowMs() override;
    void sleepUntil(double ms) override;
    void sleepUntilKey(std::optional<double> ms) override;
    void sleepUntilStarted() override;
    void takeKeys(std::vector<Key>& into) override;
    void showPicture(const std::uint8_t* rgba, const Changes& changes, std::int64_t showNanos) override;
    void playTone(double startInSeconds, double frequencyHz, double seconds) override;
    void silenceTones() override;

private:
    // The page has one thread: a key can come only while the show sleeps, so
    // between two sleeps the page is asked for keys once (the preparation
    // checks for keys after every pixel).
    bool mayHaveKeys_ = true;
};

}  // namespace vt
