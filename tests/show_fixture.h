#pragma once
// Helpers for the tests of the show sequence, its preparations and the title.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "device/device.h"
#include "platform/headless.h"
#include "show/show_state.h"

namespace vt::testing {

// The headless platform with a hook at every clock reading and at every
// service point: it sees the show between any two of its visits.
class WatchedPlatform : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    std::function<void()> onTouch;
    std::int32_t clockHundredths() override {
        if (onTouch) onTouch();
        return HeadlessPlatform::clockHundredths();
    }
    void offerFrame(const Screen& screen) override {
        if (onTouch && screen.open) onTouch();
        HeadlessPlatform::offerFrame(screen);
    }
    // Presses `key` now: the next key read takes it.
    void pressNow(const KeyText& key) { addKeys({ScriptedKey{nowNanos(), key}}); }
};

// Attributes of the text cell (row, column), both from 1.
inline std::string cellPixels(const Screen& s, int row, int column) {
    std::string out;
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            out.push_back(static_cast<char>(s.at((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y)));
    return out;
}

// True when cells (row, column ...) show `text` in `attribute`, compared with
// the same text printed on a fresh screen.
inline ::testing::AssertionResult showsText(const Screen& s, int row, int column, std::string_view text,
                                            int attribute) {
    HeadlessPlatform p;
    Device ref(p);
    ref.setMode();
    ref.setTextColour(attribute);
    ref.locate(row, column);
    ref.printText(text, false);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        if (cellPixels(s, row, c) != cellPixels(ref.screen(), row, c)) {
            return ::testing::AssertionFailure() << "cell (" << row << ", " << c << ") does not show '" << text[i]
                                                 << "' in attribute " << attribute;
        }
    }
    return ::testing::AssertionSuccess();
}

inline std::string escapeKey() { return std::string(1, '\x1b'); }

}  // namespace vt::testing
