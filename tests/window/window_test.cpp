// The window platform in a real X server: each test starts an Xvfb of its
// own, runs the window probe (or the show) on it and looks at the window's
// pixels, sends keys with xdotool and ends the program in every way a viewer can.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "output/png_writer.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "tests/png_text.h"
#include "tests/window/probe_picture.h"
#include "tests/window/window_fixture.h"

namespace vt {
namespace {

using namespace wtest;


struct PictureCase {
    const char* name;
    const char* renderDriver;  // "": the platform's own choice
    int screenW, screenH;
    int resizeW, resizeH;  // 0: the window's first size
    int winW, winH;        // expected window size
    int k, rx, ry;         // expected scale and place of the picture
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class WindowPicture : public WindowTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(WindowPicture, ShowsTheRasterThroughThePalettePixelForPixel) {
    const PictureCase c = GetParam();
    startServer(c.screenW, c.screenH);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}, {{"SDL_RENDER_DRIVER", c.renderDriver}}));
    if (c.resizeW > 0) server->resize(window, c.resizeW, c.resizeH);
    const auto g = server->geometry(window);
    EXPECT_EQ(g.w, c.winW);
    EXPECT_EQ(g.h, c.winH);
    EXPECT_EQ(waitForPicture({}, c.k, c.rx, c.ry), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowPicture,
    ::testing::Values(PictureCase{"TwiceWhereTheDesktopHasRoom", "", 1280, 1024, 0, 0, 1280, 960, 2, 0, 0},
                      PictureCase{"OnceOnASmallDesktop", "", 1024, 768, 0, 0, 640, 480, 1, 0, 0},
                      PictureCase{"ResizedBetweenMultiplesOnceCentred", "", 1280, 1024, 1000, 800, 1000, 800, 1, 180, 160},
                      PictureCase{"ResizedLargerTwiceCentred", "", 1600, 1200, 1500, 1000, 1500, 1000, 2, 110, 20},
                      // The presenters for machines with a GPU, on the CPU here.
                      PictureCase{"TwiceThroughOpenGl", "opengl", 1280, 1024, 0, 0, 1280, 960, 2, 0, 0},
                      PictureCase{"ResizedOnceThroughOpenGl", "opengl", 1280, 1024, 1000, 800, 1000, 800, 1, 180, 160},
                      PictureCase{"TwiceThroughSdlSoftwareRenderer", "software", 1280, 1024, 0, 0, 1280, 960, 2, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// How the picture is shown, chosen without a renderer made to be looked at:
// under Xvfb (no GPU behind it) the window surface, unless SDL's hints ask
// for a renderer. A renderer made and thrown away would leave its threads.
struct PresenterCase {
    const char* name;
    std::map<std::string, std::string> env;
    const char* presenter;
    int maxThreads;  // 0: not counted
};

void PrintTo(const PresenterCase& c, std::ostream* os) { *os << c.name; }

class WindowPresenter : public WindowTest, public ::testing::WithParamInterface<PresenterCase> {};

// ThreadSanitizer's runtime keeps a thread of its own in the program.
#if defined(__SANITIZE_THREAD__)
constexpr int kRuntimeThreads = 1;
#else
constexpr int kRuntimeThreads = 0;
#endif

int threadCount(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

TEST_P(WindowPresenter, ChosenWithoutARendererThrownAway) {
    const PresenterCase c = GetParam();
    startServer(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}, c.env));
    const auto& lines = child->linesRead();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("renderer ") + c.presenter), lines.end())
        << "the probe said: " << (lines.empty() ? "" : lines.front());
    ASSERT_EQ(waitForPicture({}, 2, 0, 0), "");
    // The main thread, the show's and the signal thread's.
    if (c.maxThreads > 0) {
        EXPECT_LE(threadCount(child->pid()), c.maxThreads + kRuntimeThreads);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hints, WindowPresenter,
    ::testing::Values(PresenterCase{"NoneGivesTheWindowSurface", {}, "window surface", 3},
                      PresenterCase{"NoGpuAskedForGivesTheWindowSurface", {{"SDL_FRAMEBUFFER_ACCELERATION", "0"}},
                                    "window surface", 3},
                      PresenterCase{"GpuAskedForGivesTheFirstRenderer", {{"SDL_FRAMEBUFFER_ACCELERATION", "1"}},
                                    "opengl", 0},
                      PresenterCase{"ARendererNamedGivesThatOne", {{"SDL_RENDER_DRIVER", "software"}}, "software", 3}),
    [](const auto& p) { return std::string(p.param.name); });

// After each key the probe only polls and spins on the clock: what it drew
// must show without any further call.
TEST_F(WindowTest, ChangesShowWithoutFurtherDrawing) {
    startServer(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    ASSERT_EQ(waitForPicture({}, 2, 0, 0), "");
    focus();
    xdotool({"key", "b"});  // a few rows
    ASSERT_TRUE(child->waitForLine("key 62", kSoon));
    EXPECT_EQ(waitForPicture({"b"}, 2, 0, 0), "");
    xdotool({"key", "p"});  // the palette alone
    ASSERT_TRUE(child->waitForLine("key 70", kSoon));
    EXPECT_EQ(waitForPicture({"b", "p"}, 2, 0, 0), "");
}

TEST_F(WindowTest, KeysArriveInOrderAsTheirKeyTexts) {
    startServer(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    focus();
    // Num Lock is off in a fresh Xvfb: the keypad 8 is a cursor key.
    xdotool({"key", "--delay", "30", "question", "Escape", "Up", "F1", "a", "Return", "KP_Up", "KP_Enter", "F12",
             "Shift_L", "Control_L", "BackSpace", "Tab", "z"});
    EXPECT_EQ(keyLinesUntil("key 7a"),
              (std::vector<std::string>{"key 3f", "key 1b", "key 00 48", "key 00 3b", "key 61", "key 0d", "key 00 48",
                                        "key 0d", "key 00 86", "key 08", "key 09", "key 7a"}));
}

// What the window asks of the window manager shows that Alt+Enter toggles
// once per press (without one, see window_place_test.cpp).
TEST_F(WindowTest, AltEnterTogglesFullscreenOncePerPressAndQueuesNothing) {
    startServer(1280, 1024, xtest::WindowManager::Openbox);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}));
    focus();
    // A key held this long repeats in this server.
    xdotool({"keydown", "x", "sleep", "1", "keyup", "x", "key", "z"});
    const auto held = keyLinesUntil("key 7a");
    ASSERT_GE(std::count(held.begin(), held.end(), "key 78"), 3);
    server->watchRootMessages();
    xdotool({"key", "alt+Return"});
    EXPECT_EQ(server->fullscreenRequests(Seconds(0.5)), std::vector<long>{1});
    // Held down long enough to repeat: still one toggle.
    xdotool({"keydown", "alt+Return", "sleep", "1", "keyup", "alt+Return", "key", "z"});
    EXPECT_EQ(server->fullscreenRequests(Seconds(0.5)), std::vector<long>{0});
    EXPECT_EQ(keyLinesUntil("key 7a"), std::vector<std::string>{"key 7a"});
}

TEST_F(WindowTest, AModifierAloneEndsASleepButQueuesNothing) {
    startServer(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(startProbe({"sleep", "60"}));
    focus();
    xdotool({"key", "Shift_L"});
    ASSERT_TRUE(child->waitForLine("slept", kSoon, true));
    xdotool({"key", "z"});
    EXPECT_EQ(keyLinesUntil("key 7a"), std::vector<std::string>{"key 7a"});
}

TEST_F(WindowTest, SleepWithoutAKeyTakesItsClockTicks) {
    startServer(1024, 768);
    ASSERT_NO_FATAL_FAILURE(startProbe({"sleep", "1"}));
    auto line = child->readLine(kSoon);
    ASSERT_TRUE(line.has_value());
    double seconds = 0;
    ASSERT_EQ(std::sscanf(line->c_str(), "slept %lf", &seconds), 1) << *line;
    EXPECT_NEAR(seconds, 18 / (1193180.0 / 65536.0), 0.1);  // 18 ticks
}

TEST_F(WindowTest, AnUnpacedLoopIsHeldToSixtyFramesASecond) {
    startServer(1024, 768);
    // Five seconds: a show behind real time by up to four frames (the probe's
    // picture took long to draw) catches up, and that must not count.
    ASSERT_NO_FATAL_FAILURE(startProbe({"frames", "300"}));
    auto line = child->readLine(kSoon);
    ASSERT_TRUE(line.has_value());
    double fps = 0;
    ASSERT_EQ(std::sscanf(line->c_str(), "fps %lf", &fps), 1) << *line;
    // Far from a timing measurement: without the limiter it runs thousands.
    EXPECT_LT(fps, 61.0);
    EXPECT_GT(fps, 30.0);
    expectEndsWith(0);
}


struct AudioCase {
    const char* name;
    const char* driver;
};

void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }

class WindowTone : public WindowTest, public ::testing::WithParamInterface<AudioCase> {};

// Two tones of 18.2 ticks: the second call waits for the first to sound
// (n = 400 steps, 600 steps of the 582.6 Hz tone timer, about 1.03 s).
TEST_P(WindowTone, ASecondToneWaitsForTheFirst) {
    const AudioCase c = GetParam();
    startServer(1024, 768);
    const std::string file = ::testing::TempDir() + "window_tone_" + std::to_string(getpid()) + ".raw";
    ASSERT_NO_FATAL_FAILURE(
        startProbe({"tone", "440", "18.2"}, {{"SDL_AUDIODRIVER", c.driver}, {"SDL_DISKAUDIOFILE", file}}));
    auto line = child->readLine(kSoon);
    ASSERT_TRUE(line.has_value());
    double seconds = 0;
    ASSERT_EQ(std::sscanf(line->c_str(), "tones %lf", &seconds), 1) << *line;
    EXPECT_NEAR(seconds, 600 / (1193180.0 / 2048.0), 0.15);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the second one sounds out
    child->signal(SIGTERM);
    expectEndsWith(0);
    if (std::string(c.driver) != "disk") return;

    // What the device played: 16-bit mono square waves of 1193180 / 2711 Hz.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    long sounding = 0, flips = 0;
    std::int16_t previous = 0;
    for (auto s : samples) {
        if (s != 0) ++sounding;
        if (s != 0 && previous != 0 && (s > 0) != (previous > 0)) ++flips;
        if (s != 0) previous = s;
    }
    const double rate = 44100.0;  // what the probe asks for; the disk driver gives it
    const double toneSeconds = 2 * 600 / (1193180.0 / 2048.0);
    EXPECT_NEAR(static_cast<double>(sounding) / rate, toneSeconds, 0.02);
    EXPECT_NEAR(static_cast<double>(flips), 2 * (1193180.0 / 2711) * toneSeconds, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Devices, WindowTone,
                         ::testing::Values(AudioCase{"ThroughTheAudioDevice", "disk"},
                                           AudioCase{"SilentWithoutADevice", "no-such-driver"}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- without a display ---------------------------------------------------

struct NoDisplayCase {
    const char* name;
    const char* program;
    std::map<std::string, std::string> env;
    std::vector<std::string> said;  // each is in the line
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineSayingWhyAndStatusOne) {
    const auto& c = GetParam();
    auto env = c.env;
    env.merge(xtest::programEnv());
    env.emplace("DISPLAY", "");
    env.emplace("WAYLAND_DISPLAY", "");
    std::vector<std::string> args{c.program};
    if (std::string(c.program) == VT_WINDOW_PROBE) args.push_back("picture");  // the show takes none
    Child p(args, env);
    const auto status = p.wait(kStart);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    const std::string& err = p.errors();
    for (const auto& text : c.said) EXPECT_NE(err.find(text), std::string::npos) << text << " in: " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplay,
    ::testing::Values(NoDisplayCase{"ShowWithoutDisplay", VT_SHOW_PROGRAM, {{"SDL_VIDEODRIVER", ""}},
                                    {"vantorelisas: no display found (DISPLAY and WAYLAND_DISPLAY are unset); use "
                                     "vantorelisas-headless to play the show without a window\n"}},
                      NoDisplayCase{"ShowOnTheDummyDriver", VT_SHOW_PROGRAM, {{"SDL_VIDEODRIVER", "dummy"}},
                                    {"cannot open a window", "dummy"}},
                      NoDisplayCase{"ShowOnTheOffscreenDriver", VT_SHOW_PROGRAM, {{"SDL_VIDEODRIVER", "offscreen"}},
                                    {"cannot open a window", "offscreen"}},
                      NoDisplayCase{"ProbeWithoutDisplay", VT_WINDOW_PROBE, {{"SDL_VIDEODRIVER", ""}},
                                    {"cannot open a window"}},
                      // Displays named but not there: both named in the line, no driver of SDL's.
                      NoDisplayCase{"ShowWithUnreachableDisplays",
                                    VT_SHOW_PROGRAM,
                                    {{"SDL_VIDEODRIVER", ""},
                                     {"DISPLAY", ":9876"},
                                     {"WAYLAND_DISPLAY", "vt-nothing-here"},
                                     {"XDG_RUNTIME_DIR", "/tmp"}},
                                    {"cannot open a window: no X server answers at DISPLAY=:9876, nor a Wayland "
                                     "compositor at WAYLAND_DISPLAY=vt-nothing-here\n"}},
                      NoDisplayCase{"ShowWithAnUnreachableCompositor",
                                    VT_SHOW_PROGRAM,
                                    {{"SDL_VIDEODRIVER", ""}, {"WAYLAND_DISPLAY", "vt-nothing-here"}, {"XDG_RUNTIME_DIR", "/tmp"}},
                                    {"cannot open a window: no Wayland compositor at WAYLAND_DISPLAY=vt-nothing-here\n"}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- the show itself ---------------------------------------------------------

TEST_F(WindowTest, TheShowOpensItsWindowAndEndsOnAClose) {
    startServer(1280, 1024);
    child = std::make_unique<Child>(std::vector<std::string>{VT_SHOW_PROGRAM}, server->env());
    auto w = server->waitForWindow("Vantorelisas", kStart);
    ASSERT_TRUE(w.has_value());
    const auto g = server->geometry(*w);
    EXPECT_EQ(g.w, 1280);
    EXPECT_EQ(g.h, 960);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server->requestClose(*w);
    expectEndsWith(0);
}

TEST_F(WindowTest, PrintScreenSavesThePictureAsPng) {
    startServer(1024, 768);
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("window_pictures_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_NO_FATAL_FAILURE(startProbe({"picture"}, {{"XDG_PICTURES_DIR", dir.string()}}));
    ASSERT_EQ(waitForPicture({}, 1, 0, 0), "");
    focus();
    xdotool({"key", "Print", "z"});
    EXPECT_EQ(keyLinesUntil("key 7a"), std::vector<std::string>{"key 7a"});  // not a key of the show
    // The picture is written on a thread of its own, and takes its name only when whole.
    std::vector<std::filesystem::path> files;
    for (int look = 0; look < 200 && files.empty(); ++look) {
        for (const auto& f : std::filesystem::directory_iterator(dir))
            if (!f.path().filename().string().starts_with(".")) files.push_back(f.path());
        if (files.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    std::ifstream in(files[0], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // It says from which show time the picture stood.
    const auto showTime = testing::pngText(bytes, kShowTimeKeyword);
    ASSERT_TRUE(showTime.has_value()) << "no Show-Time text";
    const auto nanos = parseShowTime(*showTime);
    ASSERT_TRUE(nanos.has_value()) << *showTime;
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    probe::drawProbePicture(d);
    EXPECT_TRUE(bytes == encodeShownPicture(d.screen().pixels, d.screen().palette, *nanos))
        << "the file is not the picture shown";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vt
