// The automatic show in a window: with no key sent it plays show after show,
// each through its final scene to the closing line; a signal ends it. And an
// automatic show watched with --save-keys replays picture for picture.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/automatic_show.h"
#include "platform/key_script.h"
#include "show/show.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"
#include "tests/window/print_screen_lines.h"
#include "tests/window/window_fixture.h"

namespace vt {
namespace {

using namespace wtest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Colours of the default palette as the window shows them.
constexpr std::uint32_t kSky = 0x0000AA, kRed = 0xAA0000, kLightRed = 0xFF5555, kLightGrey = 0xAAAAAA;

using Picture = std::vector<std::uint32_t>;  // 640 x 480, 0xRRGGBB

std::uint32_t at(const Picture& p, int x, int y) { return p[static_cast<std::size_t>(y * kScreenWidth + x)]; }

// The closing line's cells: light grey letters on black.
bool closingLineStands(const Picture& p) {
    static const Picture expected = [] {
        HeadlessPlatform hp;
        Device d(hp);
        d.setMode();
        printClosingLine(d);
        Picture out(kPixelCount);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = d.screen().pixels[i] == 7 ? kLightGrey : 0;
        return out;
    }();
    const int top = 27 * kCellHeight, left = 21 * kCellWidth, width = 38 * kCellWidth;
    for (int y = top; y < top + kCellHeight; ++y)
        for (int x = left; x < left + width; ++x)
            if (at(p, x, y) != at(expected, x, y)) return false;
    return true;
}

// The final scene at its end: every toadstool grown, five or more on the
// ground and one on the second figure's head, and the first figure's horns.
bool finaleStands(const Picture& p) {
    if (at(p, 27, 382) != kLightRed || at(p, 33, 382) != kLightRed) return false;
    for (int x = 55; x <= 65; ++x)
        if (at(p, x, 377) != kRed) return false;
    int caps = 0, run = 0;
    for (int x = 80; x < 320; ++x) {
        run = at(p, x, 404) == kRed ? run + 1 : 0;
        if (run == 11 && at(p, x + 1, 404) == kSky) ++caps;  // the lower edge of a cap
    }
    return caps >= 5;
}

class AutomaticWindow : public WindowTest {
protected:
    Picture grabPicture() {
        const auto g = server->geometry(window);
        return server->grab(window, (g.w - kScreenWidth) / 2, (g.h - kScreenHeight) / 2, kScreenWidth, kScreenHeight);
    }
};

// One show as the window showed it.
struct ShowSeen {
    Picture finale;           // the first picture of the finale
    double closingFrom = 0;   // seconds since the program started
    double closingUntil = 0;  // the closing line last seen
};

TEST_F(AutomaticWindow, LoopsThreeWholeShowsWithNoKeySentAndEndsOnSigterm) {
#ifndef VT_SANITIZED
    GTEST_SKIP() << "three whole shows take 100 s: played in the sanitizer build only";
#endif
    startServer(800, 600);
    const auto started = Clock::now();
    child = std::make_unique<Child>(std::vector<std::string>{VT_SHOW_PROGRAM, "--auto", "--loop"}, server->env());
    const auto w = server->waitForWindow("Vantorelisas", kStart);
    ASSERT_TRUE(w.has_value()) << "no window: " << errorsSoFar();
    window = *w;
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };

    // Each show reaches its finale and then its closing line; the next show
    // follows. The third closing line seen, the program is signalled.
    constexpr std::size_t kShows = 3;
    const double showSeconds = static_cast<double>(automaticShowScript().back().key.atNanos) / kNanosPerSecond + 3.02;
    std::vector<ShowSeen> shows;
    ShowSeen current;
    bool finaleSeen = false, inClosing = false;
    const double giveUp = kShows * showSeconds + 60;
    while (seconds() < giveUp) {
        const Picture p = grabPicture();
        ASSERT_EQ(p.size(), kPixelCount) << "the window is gone: " << errorsSoFar();
        const double now = seconds();
        if (closingLineStands(p)) {
            if (!inClosing) current.closingFrom = now;
            current.closingUntil = now;
            inClosing = true;
        } else {
            if (inClosing) {
                EXPECT_TRUE(finaleSeen) << "show " << shows.size() + 1 << " closed without its finale";
                shows.push_back(current);
                current = {};
                finaleSeen = false;
            }
            inClosing = false;
            if (!finaleSeen && finaleStands(p)) {
                current.finale = p;
                finaleSeen = true;
            }
        }
        if (shows.size() == kShows - 1 && inClosing && finaleSeen && now - current.closingFrom > 2.0) {
            shows.push_back(current);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(shows.size(), kShows) << "in " << seconds() << " s";

    const auto t0 = Clock::now();
    child->signal(SIGTERM);
    const auto status = child->wait(kSoon);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << child->errors();
    EXPECT_LT(std::chrono::duration<double>(child->endedAt() - t0).count(), 1.0);
    EXPECT_EQ(child->errors(), "");

    for (std::size_t k = 0; k < kShows; ++k) {
        SCOPED_TRACE("show " + std::to_string(k + 1));
        if (k + 1 < kShows) {
            // The closing line stood its three seconds, and then came the next show.
            EXPECT_GT(shows[k].closingUntil - shows[k].closingFrom, 2.5);
            EXPECT_LT(shows[k].closingUntil - shows[k].closingFrom, 3.5);
            // A whole show in real time, the next one right after it: its
            // preparation and any stall of a busy machine come on top.
            const double between = shows[k + 1].closingFrom - shows[k].closingFrom;
            EXPECT_GT(between, showSeconds - 0.5);
            EXPECT_LT(between, showSeconds + 5.0);
        }
        for (std::size_t j = 0; j < k; ++j) EXPECT_NE(shows[j].finale, shows[k].finale) << "a new seed each time";
    }
}

// Watched with --save-keys and no key of the show pressed, the automatic show
// ends by itself; its key file holds the script's keys and replays it.
TEST_F(AutomaticWindow, AWatchedAutomaticShowEndsByItselfAndReplaysFromItsKeys) {
    if (!xtest::findProgram("xdotool")) GTEST_SKIP() << "xdotool is needed (Debian package xdotool)";
    startServer(800, 600);
    const testing::TempFolder dir("vt-auto-window");
    auto env = server->env();
    env["XDG_PICTURES_DIR"] = dir.path.string();
    const fs::path keysFile = dir.path / "auto.keys";
    const auto started = Clock::now();
    child = std::make_unique<Child>(std::vector<std::string>{VT_SHOW_PROGRAM, "--auto", "--save-keys", keysFile},
                                    env);
    const auto w = server->waitForWindow("Vantorelisas", kStart);
    ASSERT_TRUE(w.has_value()) << "no window: " << errorsSoFar();
    window = *w;
    focus();
    // Print Screen, which is no key of the show, in the finale and in the closing line.
    bool finale = false, closing = false;
    while (!closing && child->wait(Seconds(0.1)) == std::nullopt) {
        const Picture p = grabPicture();
        if (p.size() != kPixelCount) break;
        if (!finale && finaleStands(p) && !closingLineStands(p)) {
            xdotool({"key", "Print"});
            finale = true;
        } else if (finale && closingLineStands(p)) {
            xdotool({"key", "Print"});
            closing = true;
        }
    }
    EXPECT_TRUE(finale && closing);
    const auto status = child->wait(Seconds(15));
    ASSERT_TRUE(status.has_value()) << "the show did not end by itself";
    EXPECT_EQ(*status, 0) << child->errors();
    const double showSeconds = static_cast<double>(automaticShowScript().back().key.atNanos) / kNanosPerSecond + 3.02;
    // In real time, with the start of the program and the preparation on top.
    const double took = std::chrono::duration<double>(child->endedAt() - started).count();
    EXPECT_GT(took, showSeconds - 0.5);
    EXPECT_LT(took, showSeconds + 8.0);

    KeyScript keys;
    ASSERT_NO_THROW(keys = parseKeyScript(testing::readWholeFile(keysFile)));
    EXPECT_EQ(keys.keys, automaticShowKeys()) << "the script's keys, and no other";
    const auto prints = printsSaid(child->errors());
    ASSERT_EQ(prints.size(), 2u) << child->errors();
    ASSERT_TRUE(replayPrints(keysFile, prints, dir.path));
}

}  // namespace
}  // namespace vt
