// What the viewer sees of the frame loops, read from the window as fast as
// the X server gives it: the tunnel's saucer and the flight's rider in every
// picture, the explosion growing; and the title rocking as it does without a
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "show/show_state.h"
#include "tests/window/probe_picture.h"
#include "tests/window/rocking_watch.h"
#include "tests/window/x_session.h"

namespace vt {
namespace {

using xtest::Child;
using xtest::Seconds;
using xtest::XServer;

using Clock = std::chrono::steady_clock;
using Picture = std::vector<std::uint32_t>;

// Colours of the default palette as the window shows them.
constexpr std::uint32_t kLightRed = 0xFF5555, kLightBlue = 0x5555FF, kBlack = 0x000000, kWhite = 0xFFFFFF,
                        kYellow = 0xFFFF55, kRed = 0xAA0000, kLightGrey = 0xAAAAAA, kDarkGrey = 0x555555;

long count(const Picture& p, std::initializer_list<std::uint32_t> colours) {
    return std::count_if(p.begin(), p.end(), [&](std::uint32_t c) {
        return std::find(colours.begin(), colours.end(), c) != colours.end();
    });
}

class ShownFrames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xtest::findProgram("Xvfb") || !xtest::findProgram("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed (Debian packages xvfb, xdotool)";
        // Too small for twice the picture: the window shows it once, 640 x 480.
        server = std::make_unique<XServer>(1024, 768);
        ASSERT_TRUE(server->ok()) << "Xvfb did not start";
    }
    void startShow() {
        show = std::make_unique<Child>(std::vector<std::string>{VT_SHOW_PROGRAM}, server->env());
        const auto w = server->waitForWindow("Vantorelisas", Seconds(20));
        ASSERT_TRUE(w.has_value()) << "no window";
        window = *w;
        ASSERT_EQ(xtest::xdotool(*server, {"windowfocus", "--sync", std::to_string(window)}), "");
    }
    void press(const char* key) { ASSERT_EQ(xtest::xdotool(*server, {"key", key}), "") << key; }
    // Reads the rows [top, bottom) for `seconds`, as often as the server
    // lets it, giving each picture read to `check`. However few it managed
    // to read on a busy machine, they must be more than one picture.
    void watch(int top, int bottom, double seconds, const std::function<void(const Picture&)>& check) {
        std::set<std::size_t> seen;
        int reads = 0;
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
        while (Clock::now() < until) {
            const Picture p = server->grab(window, 0, top, kScreenWidth, bottom - top);
            if (p.empty()) continue;
            ++reads;
            seen.insert(std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(p.data()), p.size() * sizeof(std::uint32_t))));
            check(p);
        }
        EXPECT_GE(seen.size(), 2u) << "different pictures seen in " << reads << " reads";
    }
    std::unique_ptr<XServer> server;
    std::unique_ptr<Child> show;
    Window window = 0;
};

// The tunnel's saucer is erased right after each frame, the flight's rider
// stands in every frame: the viewer sees them in every picture, not only in
// most. The explosion's bursts are pictures of their own.
TEST_F(ShownFrames, TheSaucerAndTheRiderNeverBlinkAndTheExplosionGrows) {
    ASSERT_NO_FATAL_FAILURE(startShow());
    std::this_thread::sleep_for(Seconds(1.5));
    press("a");  // to the tunnel
    std::this_thread::sleep_for(Seconds(0.5));
    int without = 0;
    // The saucer flies between rows 68 and 232; only it has light red or light blue.
    watch(60, 240, 4, [&](const Picture& p) { without += count(p, {kLightRed, kLightBlue}) < 3; });
    EXPECT_EQ(without, 0) << "pictures of the tunnel without the saucer";

    press("a");  // the zoom, then the night flight
    std::this_thread::sleep_for(Seconds(1.5));
    without = 0;
    // The rider is black, at x 300 to 356, y 160 to 282 over a blue sky.
    watch(150, 300, 4, [&](const Picture& p) {
        long black = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 295; x < 365; ++x) black += p[static_cast<std::size_t>(y * kScreenWidth + x)] == kBlack;
        without += black < 100;
    });
    EXPECT_EQ(without, 0) << "pictures of the flight without the rider";

    press("a");  // the chase: the explosion a second later
    // The middle of the explosion, read for three seconds. Each burst is a
    // picture of its own; a reader sees some of them, and in their order:
    // six grow, from white to dark grey, then five shrink inside them,
    // leaving rings. A burst is known by the colours that cover more than
    // 1,000 of its pixels.
    constexpr int kLeft = 180, kTop = 60, kSide = 280;
    const std::uint32_t growing[] = {kWhite, kYellow, kLightRed, kRed, kLightGrey, kDarkGrey};
    const auto burstOf = [&](const Picture& p) {
        std::set<std::uint32_t> large;
        for (std::uint32_t c : growing)
            if (count(p, {c}) > 1000) large.insert(c);
        for (int burst = 0; burst < 11; ++burst) {
            // A growing burst covers the middle in its own colour alone. Each
            // shrinking one leaves the dark grey ring and, inside it, the
            // colours of the growing bursts before it, one more each time:
            // dark and light grey, then light red too, and so on.
            std::set<std::uint32_t> expected;
            if (burst < 6) {
                expected.insert(growing[burst]);
            } else {
                for (int k = 5; k >= 10 - burst; --k) expected.insert(growing[k]);
            }
            if (large == expected) return burst;
        }
        return -1;  // no burst: before it, or the next scene
    };
    std::vector<int> bursts;
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < until) {
        const Picture p = server->grab(window, kLeft, kTop, kSide, kSide);
        if (p.empty()) continue;
        const int b = burstOf(p);
        if (b >= 0 && (bursts.empty() || bursts.back() != b)) bursts.push_back(b);
    }
    EXPECT_FALSE(bursts.empty()) << "no burst seen";
    EXPECT_TRUE(std::is_sorted(bursts.begin(), bursts.end())) << ::testing::PrintToString(bursts);
    server->requestClose(window);
    EXPECT_EQ(show->wait(Seconds(10)), 0) << show->errors();
}

// Ten seconds of the title scene in the window and without one, from the same
// time of day: the figures rock the same, and irregularly (a redraw moves a
// figure on by other than one place more often than by one).
TEST_F(ShownFrames, TheTitleRocksAsWithoutAWindow) {
    Child probe({VT_WINDOW_PROBE, "title", "10"}, server->env());
    std::string rocking;
    double start = 0;
    while (auto line = probe.readLine(Seconds(40))) {
        if (line->rfind("rocking", 0) == 0) rocking = *line;
        if (std::sscanf(line->c_str(), "start %lf", &start) == 1) break;
    }
    EXPECT_EQ(probe.wait(Seconds(10)), 0) << probe.errors();
    ASSERT_FALSE(rocking.empty()) << probe.errors();

    HeadlessPlatform::Options o;
    o.startSecondsSinceMidnight = start;
    HeadlessPlatform p(o);
    ShowState s;
    probe::RockingWatch watched(p, s.title, 1000);
    Device d(watched);
    d.setMode();
    probe::drawProbePicture(d);
    EXPECT_THROW(probe::playTitle(d, s), ProgramEnd);
    EXPECT_EQ(rocking, probe::formatAdvances(watched.advances()));

    const auto& a = watched.advances();
    long redraws = 0;
    for (long n : a) redraws += n;
    EXPECT_GT(redraws, 45 * 100) << "every figure redrawn at every clock tick";
    EXPECT_GT(redraws - a[1], 2 * a[1]) << rocking;
}

}  // namespace
}  // namespace vt
