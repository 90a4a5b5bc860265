// Where the window opens and what Alt+Enter makes of it, on desktops of
// several sizes with and without a window manager: always the whole picture,
// centred in what the window really is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "tests/window/window_fixture.h"
#include "window/frame.h"

namespace vt {
namespace {

using namespace wtest;
using xtest::WindowManager;

// The frame (the inside itself without a window manager) is as far from the
// screen's left edge as from its right, and from its top as from its bottom,
// within a pixel.
::testing::AssertionResult centredOn(const XServer::Geometry& f, int screenW, int screenH) {
    if (std::abs(f.x - (screenW - f.x - f.w)) <= 1 && std::abs(f.y - (screenH - f.y - f.h)) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << f.w << " x " << f.h << " at (" << f.x << ", " << f.y
                                         << ") on a screen of " << screenW << " x " << screenH;
}

struct OpeningCase {
    const char* name;
    int screenW, screenH;
    WindowManager wm;
    bool askFullscreen;  // the probe is asked to start full screen
    int scale;           // 0: expected on the full screen
    bool lateFrame = false;  // the frame known only once shown
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class WindowOpening : public WindowTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(WindowOpening, WholePictureAtTheLargestScaleThatFitsWithItsFrameCentred) {
    const OpeningCase c = GetParam();
    startServer(c.screenW, c.screenH, c.wm);
    std::vector<std::string> args{"picture"};
    if (c.askFullscreen) args.push_back("fullscreen");
    if (c.lateFrame) args.push_back("lateframe");
    ASSERT_NO_FATAL_FAILURE(startProbe(args));
    if (c.scale == 0) {
        // As soon as it shows, unless it is put right once shown.
        auto g = server->geometry(window);
        const auto until = std::chrono::steady_clock::now() + (c.lateFrame ? kSoon : Seconds(0));
        while (!(g.x == 0 && g.y == 0 && g.w == c.screenW && g.h == c.screenH) &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g = server->geometry(window);
        }
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
        EXPECT_EQ(g.w, c.screenW);
        EXPECT_EQ(g.h, c.screenH);
        const PictureRect r = pictureRect(c.screenW, c.screenH);
        EXPECT_EQ(waitForPictureIn({}, r.x, r.y, r.w, r.h), "");
        return;
    }
    // The frame (the inside itself without a window manager) is all on the
    // screen, as far from its left edge as from its right, within a pixel,
    // as soon as the window shows; one put right once shown may take a
    // moment to get there.
    XServer::Geometry g, f;
    const auto until = std::chrono::steady_clock::now() + (c.lateFrame ? kSoon : Seconds(0));
    do {
        g = server->geometry(window);
        f = server->frame(window);
        const bool sized = g.w == c.scale * kScreenWidth && g.h == c.scale * kScreenHeight;
        if (sized && centredOn(f, c.screenW, c.screenH)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_EQ(g.w, c.scale * kScreenWidth);
    EXPECT_EQ(g.h, c.scale * kScreenHeight);
    EXPECT_GE(f.x, 0);
    EXPECT_GE(f.y, 0);
    EXPECT_TRUE(centredOn(f, c.screenW, c.screenH));
    if (c.wm == WindowManager::Openbox) {
        EXPECT_GT(f.h, g.h) << "openbox gave the window no frame";
    }
    EXPECT_EQ(waitForPicture({}, c.scale, 0, 0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowOpening,
    ::testing::Values(
        // A title bar does not fit above 480 rows: the full screen, all of the picture.
        OpeningCase{"Openbox640x480FullScreen", 640, 480, WindowManager::Openbox, false, 0},
        OpeningCase{"Openbox800x600Once", 800, 600, WindowManager::Openbox, false, 1},
        // Twice would be two pixels too wide with the frame's sides.
        OpeningCase{"Openbox1280x1024Once", 1280, 1024, WindowManager::Openbox, false, 1},
        OpeningCase{"Openbox1920x1080Twice", 1920, 1080, WindowManager::Openbox, false, 2},
        OpeningCase{"Openbox1920x1080AskedFullScreen", 1920, 1080, WindowManager::Openbox, true, 0},
        // As under a window manager that does not announce the frame: put
        // right once the window shows.
        OpeningCase{"Openbox800x600FrameLearntLate", 800, 600, WindowManager::Openbox, false, 1, true},
        OpeningCase{"Openbox1280x1024FrameLearntLate", 1280, 1024, WindowManager::Openbox, false, 1, true},
        OpeningCase{"Openbox640x480FrameLearntLate", 640, 480, WindowManager::Openbox, false, 0, true},
        OpeningCase{"Bare640x480Once", 640, 480, WindowManager::Absent, false, 1},
        OpeningCase{"Bare1280x1024Twice", 1280, 1024, WindowManager::Absent, false, 2},
        OpeningCase{"Bare1920x1080Twice", 1920, 1080, WindowManager::Absent, false, 2},
        OpeningCase{"Bare1920x1080AskedFullScreen", 1920, 1080, WindowManager::Absent, true, 0}),
    [](const auto& p) { return std::string(p.param.name); });

struct ToggleCase {
    const char* name;
    WindowManager wm;
    bool startFullscreen;
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class AltEnter : public WindowTest, public ::testing::WithParamInterface<ToggleCase> {};

// Four presses between the window and the full screen: each time the window
// is what it should be, and the whole picture is centred in it, pixel for
// pixel. The window comes back where it was, centred, frame and all.
TEST_P(AltEnter, PictureCentredInWhatTheWindowIsAfterEveryToggle) {
    const ToggleCase c = GetParam();
    startServer(1920, 1080, c.wm);
    ASSERT_NO_FATAL_FAILURE(startProbe(c.startFullscreen ? std::vector<std::string>{"picture", "fullscreen"}
                                                         : std::vector<std::string>{"picture"}));
    focus();
    std::optional<XServer::Geometry> windowed;
    for (int toggle = 0; toggle <= 4; ++toggle) {
        if (toggle > 0) xdotool({"key", "alt+Return"});
        const bool full = (toggle % 2 == 1) != c.startFullscreen;
        const auto g = full ? waitForSize(1920, 1080) : waitForSize(1280, 960);
        SCOPED_TRACE("after " + std::to_string(toggle) + " presses of Alt+Enter");
        if (full) {
            EXPECT_EQ(g.x, 0);
            EXPECT_EQ(g.y, 0);
            EXPECT_EQ(g.w, 1920);
            EXPECT_EQ(g.h, 1080);
            EXPECT_EQ(waitForPicture({}, 2, 320, 60), "");
            continue;
        }
        EXPECT_EQ(g.w, 1280);
        EXPECT_EQ(g.h, 960);
        const auto f = server->frame(window);
        EXPECT_TRUE(centredOn(f, 1920, 1080));
        if (windowed) {
            EXPECT_EQ(g.x, windowed->x);
            EXPECT_EQ(g.y, windowed->y);
        }
        windowed = g;
        EXPECT_EQ(waitForPicture({}, 2, 0, 0), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, AltEnter,
                         ::testing::Values(ToggleCase{"Bare", WindowManager::Absent, false},
                                           ToggleCase{"Openbox", WindowManager::Openbox, false},
                                           ToggleCase{"BareStartedFullScreen", WindowManager::Absent, true},
                                           ToggleCase{"OpenboxStartedFullScreen", WindowManager::Openbox, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// On a desktop where no window of the whole picture fits, the window leaves
// the full screen for the largest window there is, the picture scaled down
// into it, all of it on the screen.
TEST_F(WindowTest, AltEnterOnADesktopTooSmallForAFramedWindowKeepsThePictureWhole) {
    startServer(640, 480, WindowManager::Openbox);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    ASSERT_EQ(waitForSize(640, 480).w, 640);
    focus();
    xdotool({"key", "alt+Return"});
    const auto until = std::chrono::steady_clock::now() + kSoon;
    auto g = server->geometry(window);
    while (g.w == 640 && g.h == 480 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g = server->geometry(window);
    }
    const auto f = server->frame(window);
    EXPECT_GT(f.h, g.h) << "no frame: still on the full screen";
    EXPECT_GE(f.x, 0);
    EXPECT_GE(f.y, 0);
    EXPECT_LE(f.x + f.w, 640);
    EXPECT_LE(f.y + f.h, 480);
    const PictureRect r = pictureRect(g.w, g.h);
    EXPECT_EQ(waitForPictureIn({}, r.x, r.y, r.w, r.h), "");
    xdotool({"key", "alt+Return"});
    EXPECT_EQ(waitForSize(640, 480).h, 480);
    EXPECT_EQ(waitForPicture({}, 1, 0, 0), "");
}

}  // namespace
}  // namespace vt
