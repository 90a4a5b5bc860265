// The window on Wayland: under weston (nested in Xvfb, drawing on the CPU)
// it shows every pixel through shared memory, takes keys, goes full screen
// and back, and ends on every ending; a compositor without a seat and
// unreachable displays are one line and status 1; a desktop with X11 as well
// gets X11.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/window/weston_session.h"
#include "tests/window/window_fixture.h"

namespace vt {
namespace {

using namespace wtest;
using xtest::Weston;

constexpr int kOutputW = 1600, kOutputH = 1200;

struct Place {
    int x = 0, y = 0, k = 0;
};

// Whether the picture scaled by k stands at (x, y) in `got`, every pixel.
bool pictureAt(const std::vector<std::uint32_t>& got, int w, int h, const std::vector<std::uint32_t>& picture, int k,
               int x0, int y0) {
    if (x0 + k * kScreenWidth > w || y0 + k * kScreenHeight > h) return false;
    for (int y = 0; y < k * kScreenHeight; ++y)
        for (int x = 0; x < k * kScreenWidth; ++x)
            if (got[static_cast<std::size_t>((y0 + y) * w + x0 + x)] !=
                picture[static_cast<std::size_t>(y / k * kScreenWidth + x / k)])
                return false;
    return true;
}

// Where on the output the picture stands whole, at a whole scale.
std::optional<Place> findPicture(const std::vector<std::uint32_t>& got, int w, int h,
                                 const std::vector<std::uint32_t>& picture) {
    const std::uint32_t corner = picture[0];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto at = [&](int px, int py) { return got[static_cast<std::size_t>(py * w + px)]; };
            // The picture's top left: its corner colour starts there.
            if (at(x, y) != corner || (x > 0 && at(x - 1, y) == corner) || (y > 0 && at(x, y - 1) == corner)) continue;
            for (int k = 3; k >= 1; --k)
                if (pictureAt(got, w, h, picture, k, x, y)) return Place{x, y, k};
        }
    return std::nullopt;
}

class WaylandTest : public ::testing::Test {
protected:
    void startWeston(Weston::Kind kind = Weston::Kind::NestedInX) {
        if (!xtest::findProgram("weston") || !xtest::findProgram("Xvfb"))
            GTEST_SKIP() << "weston and Xvfb are needed (Debian packages weston, xvfb)";
        weston = std::make_unique<Weston>(kOutputW, kOutputH, kind);
        ASSERT_TRUE(weston->ok()) << weston->problem();
    }
    void start(std::vector<std::string> argv, std::map<std::string, std::string> env = {}) {
        auto all = weston->env();
        for (auto& [k, v] : env) all[k] = v;
        child = std::make_unique<Child>(argv, all);
    }
    // Starts the probe; "renderer ..." is its first line.
    void startProbe(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        args.insert(args.begin(), VT_WINDOW_PROBE);
        start(args, env);
        const auto first = child->readLine(kStart);
        ASSERT_TRUE(first.has_value()) << "the probe said: " << errorsSoFar();
        renderer = *first;
        const bool preparing = args[1] == "prepare";
        ASSERT_TRUE(child->waitForLine(preparing ? "phase preparation" : "ready", kStart)) << errorsSoFar();
    }
    std::string errorsSoFar() {
        child->signal(SIGKILL);
        child->wait(kSoon);
        return child->errors();
    }
    // Polls the output until the picture after `keys` stands whole on it;
    // else the output goes to a PNG file in the test folder, which the
    // failure names.
    std::optional<Place> waitForPicture(const std::vector<KeyText>& keys = {}) {
        const auto picture = expectedPicture(keys);
        const auto until = std::chrono::steady_clock::now() + kSoon;
        std::vector<std::uint32_t> out;
        do {
            out = weston->grabOutput();
            if (auto p = findPicture(out, kOutputW, kOutputH, picture)) return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < until);
        const std::string file = ::testing::TempDir() + "wayland-output-" + std::to_string(getpid()) + ".png";
        std::vector<unsigned char> rgb;
        for (std::uint32_t p : out) rgb.insert(rgb.end(), {static_cast<unsigned char>(p >> 16),
                                                           static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)});
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kOutputW;
        image.height = kOutputH;
        image.format = PNG_FORMAT_RGB;
        png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr);
        ADD_FAILURE() << "no whole picture on the output, which is in " << file;
        return std::nullopt;
    }
    void xdotool(std::vector<std::string> args) { ASSERT_EQ(xtest::xdotool(weston->x(), std::move(args)), ""); }
    std::vector<std::string> keyLinesUntil(const std::string& last) { return probeKeyLinesUntil(*child, last); }
    void expectEndsWith(int status) { expectProbeEndsWith(*child, status); }

    std::unique_ptr<Weston> weston;
    std::unique_ptr<Child> child;
    std::string renderer;
};

TEST_F(WaylandTest, ShowsEveryPixelThroughSharedMemoryAndTakesKeys) {
    startWeston();
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    EXPECT_EQ(renderer, "renderer wayland shared memory");
    const auto place = waitForPicture();
    ASSERT_TRUE(place.has_value()) << "no whole picture on the output";
    EXPECT_EQ(place->k, 2) << "the largest whole multiple that fits 1600 x 1200 with the title bar";
    // The title bar above it, drawn by libdecor's plugin: not the black of the picture's window.
    const auto out = weston->grabOutput();
    const std::uint32_t above = out[static_cast<std::size_t>((place->y - 10) * kOutputW + place->x + 200)];
    EXPECT_NE(above, 0u) << "no title bar above the picture";
    xdotool({"key", "b"});  // a few rows change
    ASSERT_TRUE(child->waitForLine("key 62", kSoon));
    EXPECT_TRUE(waitForPicture({"b"}).has_value());
    xdotool({"key", "p"});  // the palette alone changes
    ASSERT_TRUE(child->waitForLine("key 70", kSoon));
    EXPECT_TRUE(waitForPicture({"b", "p"}).has_value());
}

// A Lithuanian keyboard through the compositor: its letters are keys too.
TEST_F(WaylandTest, LithuanianLettersAreKeysThere) {
    if (!xtest::findProgram("weston") || !xtest::findProgram("Xvfb")) GTEST_SKIP() << "weston and Xvfb are needed";
    weston = std::make_unique<Weston>(kOutputW, kOutputH, Weston::Kind::NestedInX, "lt");
    ASSERT_TRUE(weston->ok()) << weston->problem();
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    ASSERT_TRUE(waitForPicture().has_value());
    xdotool({"key", "--delay", "60", "aogonek", "scaron", "zcaron", "x"});
    EXPECT_EQ(keyLinesUntil("key 78"), (std::vector<std::string>{"key 00 02", "key 00 07", "key 00 0d", "key 78"}));
}

TEST_F(WaylandTest, GoesFullScreenAndBack) {
    startWeston();
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    const auto windowed = waitForPicture();
    ASSERT_TRUE(windowed.has_value());
    xdotool({"key", "alt+Return"});
    // The whole output: the picture at twice its size, centred on black.
    const auto picture = expectedPicture();
    std::string diff;
    const auto until = std::chrono::steady_clock::now() + kSoon;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        diff = compare(weston->grabOutput(), kOutputW, kOutputH, picture, 2, (kOutputW - 1280) / 2,
                       (kOutputH - 960) / 2);
    } while (!diff.empty() && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(diff, "") << "not full screen";
    xdotool({"key", "alt+Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto back = waitForPicture();
    ASSERT_TRUE(back.has_value()) << "no picture after leaving full screen";
    const auto out = weston->grabOutput();
    EXPECT_NE(out[static_cast<std::size_t>((back->y - 10) * kOutputW + back->x + 200)], 0u) << "no title bar again";
    EXPECT_TRUE(child->wait(Seconds(0)) == std::nullopt) << "the probe ended: " << child->errors();
}

// The presenter settings of the manual page, on Wayland: each gives the
// presenter it names, and every pixel.
struct PresenterCase {
    const char* name;
    std::map<std::string, std::string> env;
    const char* renderer;
};

void PrintTo(const PresenterCase& c, std::ostream* os) { *os << c.name; }

class WaylandPresenter : public WaylandTest, public ::testing::WithParamInterface<PresenterCase> {};

TEST_P(WaylandPresenter, ShowsEveryPixel) {
    startWeston();
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}, GetParam().env));
    EXPECT_EQ(renderer, std::string("renderer ") + GetParam().renderer);
    EXPECT_TRUE(waitForPicture().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WaylandPresenter,
    ::testing::Values(
        PresenterCase{"SoftwareRendererIsSharedMemory", {{"SDL_RENDER_DRIVER", "software"}}, "wayland shared memory"},
        PresenterCase{"NoAccelerationIsSharedMemory", {{"SDL_FRAMEBUFFER_ACCELERATION", "0"}}, "wayland shared memory"},
        // Mesa on the CPU, on one thread: not a thread per core beside the other tests.
        PresenterCase{"AccelerationIsOpenGl", {{"SDL_FRAMEBUFFER_ACCELERATION", "1"}, {"LP_NUM_THREADS", "1"}}, "opengl"},
        PresenterCase{"OpenGlEs", {{"SDL_RENDER_DRIVER", "opengles2"}, {"LP_NUM_THREADS", "1"}}, "opengles2"}),
    [](const auto& p) { return std::string(p.param.name); });

enum class Ending { CloseButton, Term, Int, Hup, CompositorGone, Escape };

struct EndCase {
    const char* name;
    const char* mode;  // the probe's
    Ending how;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class WaylandEnding : public WaylandTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WaylandEnding, EndsAtOnce) {
    const EndCase c = GetParam();
    startWeston();
    ASSERT_NO_FATAL_FAILURE(startProbe({c.mode}));
    std::optional<Place> place;
    if (c.how == Ending::CloseButton) {
        place = waitForPicture();
        ASSERT_TRUE(place.has_value());
    }
    // The window has the keyboard once weston has taken it in.
    if (c.how == Ending::Escape) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    switch (c.how) {
        case Ending::CloseButton:
            // The title bar's last button, at its right end above the picture.
            ASSERT_EQ(weston->click(place->x + place->k * kScreenWidth - 14, place->y - 12), "");
            break;
        case Ending::Term: child->signal(SIGTERM); break;
        case Ending::Int: child->signal(SIGINT); break;
        case Ending::Hup: child->signal(SIGHUP); break;
        case Ending::CompositorGone: weston->kill(); break;
        case Ending::Escape: xdotool({"key", "Escape"}); break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const auto status = child->wait(kSoon);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_LT(std::chrono::duration<double>(child->endedAt() - t0).count(), 1.0);
    const std::string& err = child->errors();
    if (c.how == Ending::CompositorGone) {
        EXPECT_EQ(*status, 1) << err;
        EXPECT_NE(err.find("the connection to the display was lost"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
        EXPECT_EQ(*status, 0) << err;
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WaylandEnding,
    ::testing::Values(EndCase{"CloseButton", "picture", Ending::CloseButton},
                      EndCase{"TerminatedInWaitKey", "waitkey", Ending::Term},
                      EndCase{"InterruptedPolling", "picture", Ending::Int},
                      EndCase{"HungUpInAnUnpacedLoop", "fullframes", Ending::Hup},
                      EndCase{"CompositorGoneInWaitKey", "waitkey", Ending::CompositorGone},
                      EndCase{"CompositorGonePolling", "picture", Ending::CompositorGone},
                      EndCase{"EscapeWhileThePicturesArePrepared", "prepare", Ending::Escape}),
    [](const auto& p) { return std::string(p.param.name); });

// The show itself: its keys move it on, full screen on the way, and the
// closing line ends it.
TEST_F(WaylandTest, TheShowPlaysToItsEnd) {
    startWeston();
    start({VT_WINDOW_PROBE, "show"});
    ASSERT_TRUE(child->waitForLine("phase title", kStart)) << errorsSoFar();
    // Each key once its scene has begun; again should the compositor not
    // have given the new window the keyboard yet.
    const std::pair<const char*, const char*> steps[] = {
        {"a", "star-tunnel"}, {"Escape", "night-flight"}, {"Escape", "final-scene"}, {"Escape", "closing"}};
    for (const auto& [key, next] : steps) {
        bool reached = false;
        for (int tries = 0; tries < 5 && !reached; ++tries) {
            xdotool({"key", key});
            reached = child->waitForLine(std::string("phase ") + next, Seconds(2));
        }
        ASSERT_TRUE(reached) << key << " did not lead to " << next << ": " << errorsSoFar();
        if (std::string(next) == "star-tunnel") {
            // Full screen: black where weston's panel was, above the picture.
            xdotool({"key", "alt+Return"});
            bool black = false;
            for (int tries = 0; tries < 50 && !black; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const auto out = weston->grabOutput();
                black = out[static_cast<std::size_t>(10 * kOutputW + 10)] == 0 &&
                        out[static_cast<std::size_t>(10 * kOutputW + kOutputW - 10)] == 0;
            }
            EXPECT_TRUE(black) << "the show did not go full screen";
        }
    }
    expectEndsWith(0);
}

TEST_F(WaylandTest, ACompositorWithoutASeatIsOneLineAndStatusOne) {
    startWeston(Weston::Kind::WithoutSeat);
    start({VT_SHOW_PROGRAM});
    expectEndsWith(1);
    const std::string& err = child->errors();
    EXPECT_NE(err.find("WAYLAND_DISPLAY=vt-test-"), std::string::npos) << err;
    EXPECT_NE(err.find("offers no seat"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// With an X server as well (XWayland, say), the window goes to X11.
TEST_F(WaylandTest, ADesktopWithX11TooGetsX11) {
    startWeston();
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}, {{"DISPLAY", weston->x().name()}}));
    EXPECT_EQ(renderer, "renderer window surface");
    EXPECT_TRUE(weston->x().waitForWindow("Vantorelisas", kSoon).has_value()) << "no X11 window";
}

}  // namespace
}  // namespace vt
