// The web page's backend on a page of the test's own: a clock that the show's
// work moves on, sleeps that move it to their end, keys pressed at given
// moments of it. The whole show on it shows what the headless runner shows,
// keeps to the page's clock, and gives the browser its turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "show/show.h"
#include "web/keys.h"
#include "web/platform.h"

namespace vt {
namespace {

constexpr double kBatchMs = RealTimePacing::kBatchNanos / 1e6;
constexpr double kStallMs = RealTimePacing::kStallNanos / 1e6;

// Pictures are compared by a hash of their bytes, eight at a time, read as
// little-endian words (as the web build's machine and this one have them).
std::uint64_t hashOf(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    return h;
}

struct Shown {
    std::int64_t at;
    std::uint64_t hash;
    friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& s, std::ostream* os) { *os << s.at << ":" << std::hex << s.hash; }

// The hash of the picture as a canvas shows it, made here on its own: each
// attribute through its palette entry, round(v * 255 / 63), opaque; the
// bytes of two pixels at a time, as hashOf reads them.
std::uint64_t canvasHash(const Screen& screen) {
    std::array<std::uint64_t, 16> colour{};
    for (std::size_t a = 0; a < 16; ++a) {
        const Rgb6 c = screen.palette[a];
        std::uint64_t word = 255ull << 24;
        int shift = 0;
        for (int v : {c.r * 255, c.g * 255, c.b * 255}) {
            word |= static_cast<std::uint64_t>((2 * v + 63) / 126) << shift;
            shift += 8;
        }
        colour[a] = word;
    }
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < screen.pixels.size(); i += 2)
        h = (h ^ (colour[screen.pixels[i]] | colour[screen.pixels[i + 1]] << 32)) * 1099511628211ull;
    return h;
}

class FakePage : public WebPage {
public:
    struct Press {
        double atMs;
        std::string key;  // as a KeyboardEvent names it
    };
    double workMs = 0.002;  // the page's clock moves this much at every look
    double startMs = 0.0;   // when the viewer starts the show
    std::vector<Press> presses;
    std::vector<Shown> shown;
    std::vector<std::pair<double, std::int64_t>> shownAt;  // page time, show time
    std::vector<std::pair<double, double>> turns;          // the browser's turns: from, until
    std::vector<std::pair<double, std::optional<double>>> keyWaits;  // from, until
    std::vector<std::array<double, 3>> tones;                       // start in, hz, seconds

    double nowMs() override { return now_ += workMs; }
    void sleepUntil(double ms) override { turn(std::max(now_, ms)); }
    void sleepUntilStarted() override { turn(std::max(now_, startMs)); }
    void sleepUntilKey(std::optional<double> ms) override {
        keyWaits.push_back({now_, ms});
        const double key = next_ < presses.size() ? std::max(presses[next_].atMs, now_) : 1e300;
        if (!ms && key == 1e300) throw ProgramEnd{0};  // nobody will ever press one
        turn(std::min(ms.value_or(key), key));
    }
    void takeKeys(std::vector<Key>& into) override {
        for (; next_ < presses.size() && presses[next_].atMs <= now_; ++next_) {
            const auto m = webKeyMeaning({presses[next_].key});
            if (m.use == WebKeyUse::Show || m.use == WebKeyUse::KeyDown)
                into.push_back({encodeWebKey(m), presses[next_].atMs});
        }
    }
    // The page's canvas takes only the spans the platform says changed.
    void showPicture(const std::uint8_t* rgba, const Changes& changes, std::int64_t showNanos) override {
        for (int y = 0; y < kScreenHeight; ++y) {
            const int from = changes.rows[2 * static_cast<std::size_t>(y)];
            const int to = changes.rows[2 * static_cast<std::size_t>(y) + 1];
            if (from == to) continue;
            EXPECT_TRUE(y >= changes.top && y < changes.bottom && from >= changes.left && to <= changes.right)
                << "row " << y << " outside the box of the changes";
            const std::size_t at = 4 * (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(from));
            std::copy(rgba + at, rgba + at + 4 * static_cast<std::size_t>(to - from), canvas_.begin() + at);
        }
        shown.push_back({showNanos, hashOf(canvas_.data(), canvas_.size())});
        shownAt.push_back({now_, showNanos});
    }
    void playTone(double startIn, double hz, double seconds) override { tones.push_back({startIn, hz, seconds}); }
    void silenceTones() override { tones.push_back({-1, 0, 0}); }

private:
    void turn(double until) {
        turns.push_back({now_, until});
        now_ = until;
    }
    double now_ = 1000.0;  // the page has been loading for a second
    std::size_t next_ = 0;
    std::vector<std::uint8_t> canvas_ = std::vector<std::uint8_t>(4 * static_cast<std::size_t>(kPixelCount));
};

struct Played {
    std::vector<std::string> phases;
    std::vector<ScriptedKey> admitted;
    std::uint64_t dropped = 0;  // keys due while the queue was full
};

Played playOnPage(FakePage& page, ShowClock::Options options, std::optional<double> seed,
                  const std::vector<ScriptedKey>& keys = {}) {
    WebPlatform platform(page, options);
    platform.addKeys(keys);
    Device device(platform);
    ShowState state;
    ShowHooks hooks;
    hooks.seed = seed;
    Played played;
    hooks.onPhase = [&](std::string_view name) { played.phases.emplace_back(name); };
    try {
        runShow(device, state, hooks);
    } catch (const ProgramEnd&) {
    }
    played.admitted = platform.admittedKeys();
    played.dropped = platform.droppedKeys();
    return played;
}

// The pictures the headless runner hands over, without the repeats a canvas
// would not be given again.
std::vector<Shown> playHeadless(ShowClock::Options options, double seed, const std::vector<ScriptedKey>& keys,
                                std::uint64_t* dropped = nullptr) {
    HeadlessPlatform platform(options);
    platform.addKeys(keys);
    std::vector<Shown> shown;
    platform.frameObserver = [&](const Screen& s, std::int64_t at) {
        const auto h = canvasHash(s);
        if (shown.empty() || shown.back().hash != h) shown.push_back({at, h});
    };
    Device device(platform);
    ShowState state;
    ShowHooks hooks;
    hooks.seed = seed;
    try {
        runShow(device, state, hooks);
    } catch (const ProgramEnd&) {
    }
    if (dropped) *dropped = platform.droppedKeys();
    return shown;
}

ShowClock::Options untilSeconds(double s) {
    ShowClock::Options o;
    o.untilNanos = static_cast<std::int64_t>(s * kNanosPerSecond);
    return o;
}

const std::vector<ScriptedKey> kScript = {{2 * kNanosPerSecond, "a"}, {5 * kNanosPerSecond, "b"},
                                          {9 * kNanosPerSecond, "c"}, {12 * kNanosPerSecond, "d"}};

// Started at once or long after the page began it, the same pictures at the same show times.
TEST(WebPlatform, AScriptedShowShowsThePicturesOfTheHeadlessRunner) {
    for (const auto& [seed, startMs] : {std::pair{3.0, 0.0}, {1234.5, 20000.0}}) {
        SCOPED_TRACE(seed);
        FakePage page;
        page.startMs = startMs;
        playOnPage(page, untilSeconds(13), seed, kScript);
        const auto headless = playHeadless(untilSeconds(13), seed, kScript);
        ASSERT_GT(headless.size(), 500u);
        EXPECT_EQ(page.shown, headless);
    }
}

// The show's first picture reaches the page at once; the show then stands
// still, in one turn for the browser, until the viewer starts it. Every later
// picture reaches the page at its show time on the page's clock counted from
// the start: never more than a batch early, and late only by what a stall
// forgives.
TEST(WebPlatform, ThePicturesKeepToThePageClockFromTheStart) {
    for (double startMs : {0.0, 9000.0}) {
        SCOPED_TRACE(startMs);
        FakePage page;
        page.startMs = startMs;
        playOnPage(page, untilSeconds(12), 5.0, kScript);
        ASSERT_GT(page.shownAt.size(), 300u);
        const auto [firstMs, firstNanos] = page.shownAt.front();
        EXPECT_EQ(firstNanos, 0);
        EXPECT_LT(firstMs, 1000.0 + 1) << "the first picture waited";
        const auto waits = std::count_if(page.turns.begin(), page.turns.end(),
                                         [&](const auto& t) { return t.first < startMs; });
        EXPECT_EQ(waits, startMs > firstMs ? 1 : 0) << "the show waits for the viewer in one turn";
        // Show time 0 is where the viewer started the show, plus every stall forgiven since.
        const auto ms = [](std::int64_t nanos) { return static_cast<double>(nanos) / 1e6; };
        double origin = std::max(startMs, firstMs);
        int stalls = 0;
        for (std::size_t i = 1; i < page.shownAt.size(); ++i) {
            const auto [pageMs, showNanos] = page.shownAt[i];
            const double late = pageMs - (origin + ms(showNanos));
            EXPECT_GE(late, -kBatchMs - 0.1) << "the picture of " << showNanos << " came early";
            if (late > kStallMs + 1) {
                origin += late;
                ++stalls;
            }
        }
        EXPECT_LE(stalls, 1) << "only the preparation, which takes no show time, outruns the clock";
        // Sleeps come in batches, not at every reading.
        EXPECT_LT(page.turns.size(), 12 * 1000 / kBatchMs * 1.2);
    }
}

// What the viewer chose on the start overlay is asked for once, when they
// have started the show and before it shows anything more than its first
// picture: the page's entry point sets the show state from it then.
TEST(WebPlatform, TheViewersStartIsToldOnceBeforeTheShowMovesOn) {
    FakePage page;
    page.startMs = 7000.0;
    WebPlatform platform(page, untilSeconds(3));
    std::vector<std::pair<double, std::size_t>> told;  // the page's clock, pictures shown by then
    platform.onViewerStart = [&] { told.push_back({page.nowMs(), page.shown.size()}); };
    Device device(platform);
    ShowState state;
    EXPECT_THROW(runShow(device, state), ProgramEnd);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_GE(told[0].first, page.startMs);
    EXPECT_EQ(told[0].second, 1u) << "only the first picture, under the overlay";
    EXPECT_GT(page.shown.size(), 10u);
}

// On a machine too slow for the show, the browser still gets a turn at least
// every frame of the page's clock, in the preparation too.
TEST(WebPlatform, TheBrowserGetsItsTurnOnASlowMachine) {
    FakePage page;
    page.workMs = 5.0;  // every look at the clock finds the show further behind
    playOnPage(page, untilSeconds(6), 5.0, kScript);
    ASSERT_GT(page.turns.size(), 100u);
    for (std::size_t i = 1; i < page.turns.size(); ++i) {
        const double busy = page.turns[i].first - page.turns[i - 1].second;
        EXPECT_LE(busy, WebPlatform::kLongestTurnMs + 2 * page.workMs) << "before turn " << i;
    }
}

// Keys pressed on the page, in its names for them, replayed by the headless
// runner from the show times the show gave them, play the same show; show
// time counts from the viewer's start.
TEST(WebPlatform, LiveKeysReplayedHeadlessGiveTheSamePictures) {
    for (double startMs : {0.0, 30000.0}) {
        SCOPED_TRACE(startMs);
        FakePage page;
        page.startMs = startMs;
        for (const auto& [atMs, key] : {std::pair{2600.0, "?"}, {3000.0, "Shift"}, {3100.0, "x"}, {6400.0, "ArrowUp"},
                                        {9800.0, "F5"}, {9900.0, "Escape"}, {12500.0, "Enter"}, {16000.0, "Esc"}})
            page.presses.push_back({startMs + atMs, key});
        const auto played = playOnPage(page, untilSeconds(25), 7.0);
        EXPECT_NE(std::find(played.phases.begin(), played.phases.end(), "credits"), played.phases.end());
        EXPECT_EQ(played.phases.back(), "closing");
        // F5 is the browser's: every other key went to the show.
        std::vector<KeyText> texts;
        for (const auto& k : played.admitted) texts.push_back(k.text);
        EXPECT_EQ(texts, (std::vector<KeyText>{"?", "", "x", KeyText{'\0', 72}, "\x1b", "\r", "\x1b"}));
        EXPECT_EQ(playHeadless(untilSeconds(25), 7.0, played.admitted), page.shown);
    }
}

// A storm of keys on the page: the queue drops what it has no room for, and
// the replay of the keys the show was given drops the same ones, picture for
// picture.
TEST(WebPlatform, AStormOfKeysDropsTheSameKeysInTheReplay) {
    FakePage page;
    for (int i = 0; i < 600; ++i) page.presses.push_back({2500.0 + i * 0.05, i % 7 == 6 ? "Shift" : "a"});
    for (int i = 0; i < 300; ++i) page.presses.push_back({7000.0 + i * 0.1, i % 2 ? "?" : "b"});
    const auto played = playOnPage(page, untilSeconds(25), 3.0);
    EXPECT_EQ(played.admitted.size(), 900u) << "every press reaches the show, and the saved keys";
    EXPECT_EQ(played.phases.back(), "closing") << "the storm moved the show on to its end";
    EXPECT_GT(played.dropped, 500u);
    std::uint64_t dropped = 0;
    EXPECT_EQ(playHeadless(untilSeconds(25), 3.0, played.admitted, &dropped), page.shown);
    EXPECT_EQ(dropped, played.dropped);
}

// The waits of the show sleep on the page until their end, or for a key.
TEST(WebPlatform, WaitsSleepUntilTheirEndOrAKey) {
    FakePage page;
    page.presses = {{1500, "a"}, {4000, "Escape"}, {6000, "Escape"}, {9000, "Escape"}};
    playOnPage(page, ShowClock::Options{}, 2.0);
    // The closing line's three seconds: 55 timer ticks on the page's clock.
    ASSERT_FALSE(page.keyWaits.empty());
    const auto& [from, until] = page.keyWaits.back();
    ASSERT_TRUE(until.has_value());
    EXPECT_NEAR(*until - from, 55 * 65536 / 1193.180, kBatchMs);
}

TEST(WebPlatform, TonesQueueOneAfterAnotherInShowTime) {
    FakePage page;
    WebPlatform platform(page, ShowClock::Options{});
    platform.queueTone(440, 0.25);
    platform.queueTone(880, 0.5);
    EXPECT_DOUBLE_EQ(platform.toneBacklogSeconds(), 0.75);
    platform.waitBriefly(0.5);
    EXPECT_DOUBLE_EQ(platform.toneBacklogSeconds(), 0.25);
    platform.silenceTones();
    EXPECT_DOUBLE_EQ(platform.toneBacklogSeconds(), 0.0);
    platform.queueTone(220, 0.125);
    EXPECT_EQ(page.tones, (std::vector<std::array<double, 3>>{{0, 440, 0.25}, {0.25, 880, 0.5}, {-1, 0, 0},
                                                              {0, 220, 0.125}}));
}

// Palette values whose 8-bit forms round differently, at odd places.
TEST(WebPlatform, PicturesGoToThePageAsRgbaThroughThePalette) {
    Screen s;
    for (int i = 0; i < 16; ++i) s.palette[i] = {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(63 - i),
                                                 static_cast<std::uint8_t>((i * 37) % 64)};
    for (std::size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 641) % 16);
    std::vector<std::uint8_t> out(4 * kPixelCount);
    rgbaPicture(s, wholePicture(), out.data());
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{639}, std::size_t{640}, std::size_t{12345},
                          std::size_t{kPixelCount - 1}}) {
        const Rgb6 c = s.palette[s.pixels[i]];
        EXPECT_EQ(out[4 * i], to8Bit(c.r)) << i;
        EXPECT_EQ(out[4 * i + 1], to8Bit(c.g)) << i;
        EXPECT_EQ(out[4 * i + 2], to8Bit(c.b)) << i;
        EXPECT_EQ(out[4 * i + 3], 255) << i;
    }
    EXPECT_EQ(hashOf(out.data(), out.size()), canvasHash(s));
}

// Only what changed goes to the page: each row's span of whole words of eight
// pixels around its changed pixels, and the box around the spans.
TEST(WebPlatform, OnlyTheChangedSpansOfEachRowGoToThePage) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;  // x, y
        std::vector<std::array<int, 3>> spans;      // y, from, to
        std::array<int, 4> box;                     // left, top, right, bottom
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {0, 0, 0, 0}},
        {"the first pixel", {{0, 0}}, {{0, 0, 8}}, {0, 0, 8, 1}},
        {"the last of a word", {{7, 10}}, {{10, 0, 8}}, {0, 10, 8, 11}},
        {"the first of the next", {{8, 10}}, {{10, 8, 16}}, {8, 10, 16, 11}},
        {"the last pixel", {{639, 479}}, {{479, 632, 640}}, {632, 479, 640, 480}},
        {"two in a row, apart", {{20, 5}, {300, 5}}, {{5, 16, 304}}, {16, 5, 304, 6}},
        {"two rows", {{100, 1}, {500, 300}}, {{1, 96, 104}, {300, 496, 504}}, {96, 1, 504, 301}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPixels before{}, after{};
        for (std::size_t i = 0; i < before.size(); ++i) before[i] = after[i] = static_cast<std::uint8_t>(i % 16);
        for (auto [x, y] : c.changed) after[static_cast<std::size_t>(y * kScreenWidth + x)] ^= 1;
        const auto changes = changesBetween(before, after);
        std::array<std::int32_t, 2 * kScreenHeight> rows{};
        for (auto [y, from, to] : c.spans) {
            rows[2 * static_cast<std::size_t>(y)] = from;
            rows[2 * static_cast<std::size_t>(y) + 1] = to;
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto i = 2 * static_cast<std::size_t>(y);
            // Unchanged rows may say any empty span.
            if (rows[i] == rows[i + 1]) EXPECT_EQ(changes.rows[i], changes.rows[i + 1]) << "row " << y;
            else EXPECT_EQ((std::pair{changes.rows[i], changes.rows[i + 1]}), (std::pair{rows[i], rows[i + 1]})) << "row " << y;
        }
        EXPECT_EQ((std::array{changes.left, changes.top, changes.right, changes.bottom}), c.box);
        EXPECT_EQ(changes.any(), !c.changed.empty());
    }
}

}  // namespace
}  // namespace vt
