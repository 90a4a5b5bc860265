// A show watched in the window, its keys saved, and replayed without a
// window: every picture Print Screen saved in the window is the picture the
// replay gives for its show time, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_script.h"
#include "tests/run_program.h"
#include "tests/window/print_screen_lines.h"
#include "tests/window/x_session.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using xtest::Child;
using xtest::Seconds;
using xtest::XServer;

using Clock = std::chrono::steady_clock;

using wtest::Print;
using wtest::printsSaid;

// One show watched: the pictures saved, the keys saved, and how long the
// closing line stood after Escape.
struct Watched {
    std::vector<Print> prints;
    KeyScript keys;
    fs::path keysFile;
    double closingSeconds = 0;
};

// The keyboard of a watched show: its layout (as setxkbmap takes it, or
// none for the server's own) and the key pressed in each scene.
struct Keyboard {
    const char* layout;
    std::vector<const char*> keys;  // xdotool's names
    std::vector<KeyText> saved;     // as the key file has them
};

// Plays a whole show in a window of its own X server: a key moves it on
// from each scene, and Print Screen saves the picture in the title, the
// tunnel, the flight, twice in the final scene and during the closing line.
Watched watchShow(const fs::path& dir, const Keyboard& keyboard) {
    Watched w;
    XServer server(1280, 1024);
    if (!server.ok()) {
        ADD_FAILURE() << "Xvfb did not start";
        return w;
    }
    if (keyboard.layout != nullptr) {
        Child layout({xtest::findProgram("setxkbmap").value_or("setxkbmap"), keyboard.layout}, server.env());
        EXPECT_EQ(layout.wait(Seconds(10)), 0) << layout.errors();
    }
    w.keysFile = dir / "watched.keys";
    auto env = server.env();
    env["XDG_PICTURES_DIR"] = dir.string();
    Child show({VT_SHOW_PROGRAM, "--save-keys", w.keysFile.string()}, env);
    const auto window = server.waitForWindow("Vantorelisas", Seconds(20));
    if (!window) {
        ADD_FAILURE() << "no window";
        return w;
    }
    const auto press = [&](const char* key, double thenWait) {
        EXPECT_EQ(xtest::xdotool(server, {"key", key}), "") << key;
        std::this_thread::sleep_for(Seconds(thenWait));
    };
    EXPECT_EQ(xtest::xdotool(server, {"windowfocus", "--sync", std::to_string(*window)}), "");
    std::this_thread::sleep_for(Seconds(2.5));
    press("Print", 0.3);  // the title
    press(keyboard.keys[0], 1.5);
    press("Print", 0.1);  // the tunnel
    press(keyboard.keys[1], 2.0);  // the zoom, then the night flight
    press("Print", 0.1);
    press(keyboard.keys[2], 2.5);  // the chase and the explosion, then the final scene
    press("Print", 0.1);
    press(keyboard.keys[3], 1.5);  // the sparks
    press("Print", 0.1);
    const auto escape = Clock::now();
    press("Escape", 0.5);  // the closing line
    press("Print", 0.0);
    const auto status = show.wait(Seconds(20));
    w.closingSeconds = std::chrono::duration<double>(Clock::now() - escape).count();
    EXPECT_EQ(status, 0) << show.errors();
    w.prints = printsSaid(show.errors());
    try {
        w.keys = parseKeyScript(testing::readWholeFile(w.keysFile));
    } catch (const KeyScriptError& e) {
        ADD_FAILURE() << "the saved keys do not read back: line " << e.line() << ": " << e.what();
    }
    return w;
}

// The phase of the show at each time, from the replay's trace.
std::string phaseAt(const std::string& trace, double t) {
    std::istringstream in(trace);
    std::string phase;
    for (std::string line; std::getline(in, line);) {
        double at = 0;
        char name[64];
        // The trace rounds to the microsecond.
        if (std::sscanf(line.c_str(), "[%lf s] phase %63s", &at, name) == 2 && at <= t + 0.5e-6) phase = name;
    }
    return phase;
}

TEST(WatchedShow, EveryPictureSavedInTheWindowIsTheReplaysPicture) {
    if (!xtest::findProgram("Xvfb") || !xtest::findProgram("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed (Debian packages xvfb, xdotool)";
    const fs::path base = fs::path(::testing::TempDir()) / ("vt-watched-" + std::to_string(getpid()));
    fs::remove_all(base);
    // Three shows at once, each with a clock of its own and so a seed of its
    // own; the second on a Lithuanian keyboard, whose letters the display
    // lacks: the key file names them by their keys' scan codes.
    constexpr int kShows = 3;
    const Keyboard us{nullptr, {"a", "a", "a", "a"}, {"a", "a", "a", "a"}};
    const Keyboard lithuanian{
        "lt", {"aogonek", "ccaron", "scaron", "zcaron"}, {extendedKey(2), extendedKey(3), extendedKey(7), extendedKey(13)}};
    const Keyboard keyboards[kShows] = {us, lithuanian, us};
    std::vector<Watched> watched(kShows);
    std::vector<std::thread> players;
    for (int i = 0; i < kShows; ++i) {
        const fs::path dir = base / std::to_string(i);
        fs::create_directories(dir);
        players.emplace_back([&watched, &keyboards, i, dir] {
            watched[static_cast<std::size_t>(i)] = watchShow(dir, keyboards[i]);
        });
        std::this_thread::sleep_for(Seconds(0.4));  // a clock tick or more apart
    }
    for (auto& p : players) p.join();

    std::vector<double> seeds;
    for (int i = 0; i < kShows; ++i) {
        SCOPED_TRACE("show " + std::to_string(i));
        const Watched& w = watched[static_cast<std::size_t>(i)];
        ASSERT_TRUE(w.keys.seed.has_value() && w.keys.startSecondsSinceMidnight.has_value()) << "seed and start saved";
        seeds.push_back(*w.keys.seed);
        std::vector<KeyText> pressed;
        for (const auto& k : w.keys.keys) pressed.push_back(k.text);
        std::vector<KeyText> expected = keyboards[i].saved;
        expected.push_back("\x1b");
        EXPECT_EQ(pressed, expected) << "Print Screen is no key";
        // The closing line stood its 55 clock ticks although Print Screen was pressed.
        EXPECT_GT(w.closingSeconds, 2.9);
        EXPECT_LT(w.closingSeconds, 6.0);

        ASSERT_EQ(w.prints.size(), 6u) << "a picture for each Print Screen";
        const auto trace = replayPrints(w.keysFile, w.prints, w.keysFile.parent_path());
        ASSERT_TRUE(trace);
        const std::vector<std::string> phases = {"title", "star-tunnel", "night-flight", "final-scene", "final-scene",
                                                 "closing"};
        for (std::size_t k = 0; k < w.prints.size(); ++k)
            EXPECT_EQ(phaseAt(*trace, std::stod(w.prints[k].showTime)), phases[k]) << "picture " << k;
    }
    EXPECT_NE(seeds[0], seeds[1]);
    EXPECT_NE(seeds[1], seeds[2]);
    EXPECT_NE(seeds[0], seeds[2]);
    if (!HasFailure()) fs::remove_all(base);
}

// A storm of keys in the window, faster than the show reads them: the queue
// drops what it has no room for; the saved keys keep every press, and their
// replay drops the same ones, picture for picture.
TEST(WatchedShow, AStormOfKeysIsDroppedAlikeInTheReplay) {
    if (!xtest::findProgram("Xvfb") || !xtest::findProgram("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed (Debian packages xvfb, xdotool)";
    const fs::path dir = fs::path(::testing::TempDir()) / ("vt-storm-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    XServer server(1280, 1024);
    ASSERT_TRUE(server.ok()) << server.problem();
    const fs::path keysFile = dir / "storm.keys";
    auto env = server.env();
    env["XDG_PICTURES_DIR"] = dir.string();
    Child show({VT_SHOW_PROGRAM, "--save-keys", keysFile.string()}, env);
    const auto window = server.waitForWindow("Vantorelisas", Seconds(20));
    ASSERT_TRUE(window.has_value()) << "no window";
    EXPECT_EQ(xtest::xdotool(server, {"windowfocus", "--sync", std::to_string(*window)}), "");
    std::this_thread::sleep_for(Seconds(2.5));
    constexpr int kStorm = 400;
    std::vector<std::string> storm = {"key", "--delay", "1"};
    for (int i = 0; i < kStorm; ++i) storm.push_back(i % 5 == 4 ? "b" : "a");
    EXPECT_EQ(xtest::xdotool(server, storm), "");
    EXPECT_EQ(xtest::xdotool(server, {"key", "Print"}), "");
    std::this_thread::sleep_for(Seconds(1.5));
    EXPECT_EQ(xtest::xdotool(server, {"key", "Print"}), "");
    // Escape ends each scene left, then the closing line stands its three seconds.
    std::optional<int> status;
    for (int tries = 0; tries < 12 && !status; ++tries) {
        EXPECT_EQ(xtest::xdotool(server, {"key", "Escape"}), "");
        status = show.wait(Seconds(2.5));
    }
    ASSERT_EQ(status, 0) << show.errors();
    const auto prints = printsSaid(show.errors());
    ASSERT_EQ(prints.size(), 2u) << show.errors();

    KeyScript keys;
    ASSERT_NO_THROW(keys = parseKeyScript(testing::readWholeFile(keysFile)));
    const auto pressed = std::count_if(keys.keys.begin(), keys.keys.end(),
                                       [](const ScriptedKey& k) { return k.text == "a" || k.text == "b"; });
    EXPECT_EQ(pressed, kStorm) << "the saved keys keep the dropped ones";
    const auto trace = replayPrints(keysFile, prints, dir);
    ASSERT_TRUE(trace);
    EXPECT_NE(trace->find(" keys were dropped, due while 64 waited unread"), std::string::npos) << *trace;
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
