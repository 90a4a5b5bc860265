// The flash analyser's measure, on small synthetic pictures whose verdict is
// known: alternations of given colours, rates and areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/screen.h"
#include "tools/flashes/flash_meter.h"
#include "tools/flashes/flash_rules.h"
#include "tools/flashes/flash_table.h"
#include "tools/flashes/picture_sampler.h"

namespace vt::flashes {
namespace {

// Attributes of the default palette.
constexpr std::uint8_t kBlack = 0, kBlue = 1, kRed = 4, kLightGrey = 7, kDarkGrey = 8, kLightRed = 12, kWhite = 15;

struct Picture {
    std::array<std::uint8_t, kPixelCount> pixels{};
    Palette palette = defaultPalette();
};

// Whether an alternation of `hz` full cycles a second is in its second half at `frame`.
bool secondHalf(int frame, double hz) { return static_cast<int>(frame * 2 * hz / kFramesPerSecond) % 2 == 1; }

// The first `area` pixels in `a` and `b` by turns at `hz`, on black, for `seconds`.
std::vector<WindowArea> alternate(std::uint8_t a, std::uint8_t b, double hz, int area, double seconds = 2) {
    auto meter = std::make_unique<FlashMeter>();
    auto picture = std::make_unique<Picture>();
    for (int f = 0; f < static_cast<int>(seconds * kFramesPerSecond); ++f) {
        std::fill_n(picture->pixels.begin(), area, secondHalf(f, hz) ? b : a);
        meter->addFrame(picture->pixels, picture->palette);
    }
    return meter->windowAreas();
}

WindowArea largest(const std::vector<WindowArea>& windows) {
    WindowArea most;
    for (const auto& w : windows) {
        most.general = std::max(most.general, w.general);
        most.red = std::max(most.red, w.red);
    }
    return most;
}

// A rate or an area on either side of the limits; colours whose changes are
// or are not general or red transitions.
TEST(FlashMeter, SyntheticAlternationsAgainstTheLimits) {
    constexpr int kAll = kPixelCount;
    const struct Case {
        const char* what;
        std::uint8_t a, b;
        double hz;
        int area;
        WindowArea expected;  // the most pixels over in any window
    } cases[] = {
        {"the whole screen white and black at 4 Hz", kWhite, kBlack, 4, kAll, {kAll, 0}},
        {"the whole screen white and black at 2 Hz", kWhite, kBlack, 2, kAll, {0, 0}},
        {"three flashes a second are still allowed", kWhite, kBlack, 3, kAll, {0, 0}},
        {"three and a half are not", kWhite, kBlack, 3.5, kAll, {kAll, 0}},
        {"a patch below the area at 20 Hz", kWhite, kBlack, 20, 8000, {8000, 0}},
        {"a patch of exactly the area at 4 Hz", kWhite, kBlack, 4, kAreaLimitPixels, {kAreaLimitPixels, 0}},
        {"a patch one pixel over it at 4 Hz", kWhite, kBlack, 4, kAreaLimitPixels + 1, {kAreaLimitPixels + 1, 0}},
        {"dark grey and black differ by less than 0.1", kDarkGrey, kBlack, 10, kAll, {0, 0}},
        {"light grey and dark grey differ by 0.31", kLightGrey, kDarkGrey, 10, kAll, {kAll, 0}},
        {"red and black: a red flash, no general one", kRed, kBlack, 4, kAll, {0, kAll}},
        {"red and blue: a red flash, no general one", kRed, kBlue, 4, kAll, {0, kAll}},
        {"red and light red: general, not red (too close in hue)", kRed, kLightRed, 4, kAll, {kAll, 0}},
        {"light red and white: general, not red (u'v' moves by 0.17)", kLightRed, kWhite, 4, kAll, {kAll, 0}},
    };
    for (const Case& c : cases) {
        const auto windows = alternate(c.a, c.b, c.hz, c.area);
        const WindowArea most = largest(windows);
        EXPECT_EQ(most.general, c.expected.general) << c.what;
        EXPECT_EQ(most.red, c.expected.red) << c.what;
        const bool over = c.expected.general > kAreaLimitPixels || c.expected.red > kAreaLimitPixels;
        const auto rows = rowsBySecond(windows);
        EXPECT_EQ(std::any_of(rows.begin(), rows.end(), [](const SecondRow& r) { return r.over(); }), over) << c.what;
    }
}

// A change between two colours that are both bright is no flash: the darker
// must be below 0.8. White (1.0) and a light grey of 0.87 differ by 0.13.
TEST(FlashMeter, ChangesBetweenBrightColoursAreNoFlashes) {
    auto meter = std::make_unique<FlashMeter>();
    auto picture = std::make_unique<Picture>();
    picture->palette[kLightGrey] = {59, 59, 59};
    ASSERT_GT(measureColour(picture->palette[kLightGrey]).luminance, 0.8f);
    ASSERT_GE(1.0f - measureColour(picture->palette[kLightGrey]).luminance, kLuminanceStep);
    for (int f = 0; f < 120; ++f) {
        picture->pixels.fill(secondHalf(f, 10) ? kWhite : kLightGrey);
        meter->addFrame(picture->pixels, picture->palette);
    }
    EXPECT_EQ(largest(meter->windowAreas()).general, 0);
}

// The palette flashes the picture as well as its pixels do: attribute 1
// turned white and black again, the pixels left as they are.
TEST(FlashMeter, APaletteChangeFlashesEveryPixelOfItsAttribute) {
    auto meter = std::make_unique<FlashMeter>();
    auto picture = std::make_unique<Picture>();
    std::fill_n(picture->pixels.begin(), 20000, kBlue);
    for (int f = 0; f < 120; ++f) {
        picture->palette[kBlue] = secondHalf(f, 5) ? Rgb6{63, 63, 63} : Rgb6{0, 0, 0};
        meter->addFrame(picture->pixels, picture->palette);
    }
    EXPECT_EQ(largest(meter->windowAreas()).general, 20000);
}

// A gradual change is one transition however many steps it takes: a pixel
// that fades from black to white and back in small steps, twice a second.
TEST(FlashMeter, AFadeIsOneTransitionNotMany) {
    auto meter = std::make_unique<FlashMeter>();
    auto picture = std::make_unique<Picture>();
    for (int f = 0; f < 180; ++f) {
        const int phase = f % 30;  // 15 frames up, 15 down
        const auto level = static_cast<std::uint8_t>(phase < 15 ? phase * 4 : (30 - phase) * 4);
        picture->palette[kBlue] = {level, level, level};
        std::fill_n(picture->pixels.begin(), 100, kBlue);
        meter->addFrame(picture->pixels, picture->palette);
    }
    EXPECT_EQ(largest(meter->windowAreas()).general, 0) << "four transitions a second";
}

// Each second's row takes the windows that start in it: flashing at 4 Hz
// from 10 s to 11 s is in the windows that start from 9.9 s to 10.25 s.
TEST(FlashTable, ARowHoldsTheWindowsThatStartInItsSecond) {
    auto meter = std::make_unique<FlashMeter>();
    auto picture = std::make_unique<Picture>();
    for (int f = 0; f < 14 * kFramesPerSecond; ++f) {
        const bool flashing = f >= 10 * kFramesPerSecond && f < 11 * kFramesPerSecond;
        picture->pixels.fill(flashing && secondHalf(f, 4) ? kWhite : kBlack);
        meter->addFrame(picture->pixels, picture->palette);
    }
    const auto rows = rowsBySecond(meter->windowAreas());
    ASSERT_EQ(rows.size(), 14u);
    for (const SecondRow& r : rows) {
        EXPECT_EQ(r.over(), r.second == 9 || r.second == 10) << r.second;
        EXPECT_EQ(r.largest.red, 0) << r.second;
    }
    EXPECT_EQ(rows[9].largest.general, kPixelCount);
    EXPECT_EQ(rows[10].generalFrom, 10 * kFramesPerSecond) << "the first window of the second with the most";
    const std::string table = formatTable(rows);
    EXPECT_NE(table.find("\n    10   307200       10.000       0            -  over\n"), std::string::npos) << table;
    EXPECT_NE(table.find("Over the limits in 2 of 14 seconds: 9, 10.\n"), std::string::npos) << table;
}

// The frames are the pictures shown at every 1/60 s: a picture that stands
// only between two of those moments is never seen, and the run's last
// picture lasts until its end.
TEST(PictureSampler, SeesThePictureShownAtEachSixtiethOfASecond) {
    FlashMeter meter;
    PictureSampler sampler(meter);
    auto screen = std::make_unique<Screen>();
    const auto show = [&](std::uint8_t attribute, double seconds) {
        screen->pixels.fill(attribute);
        ++screen->changes;
        sampler.observe(*screen, static_cast<std::int64_t>(seconds * 1e9));
    };
    // White for 2 ms right after each frame, black for the rest: 30 flashes a
    // second that no frame shows.
    for (int f = 0; f < 120; ++f) {
        show(kWhite, f / 60.0 + 0.001);
        show(kBlack, f / 60.0 + 0.003);
    }
    // Then white and black, each shown for 7.5 frames: 4 Hz, seen.
    for (int k = 0; k < 16; ++k) show(k % 2 ? kBlack : kWhite, 2.0 + k / 8.0);
    sampler.finish(5 * kNanosPerSecond);
    EXPECT_EQ(meter.frames(), 5 * kFramesPerSecond);
    const auto rows = rowsBySecond(meter.windowAreas());
    for (const SecondRow& r : rows) EXPECT_EQ(r.over(), r.second >= 1 && r.second <= 3) << r.second;
}

}  // namespace
}  // namespace vt::flashes
