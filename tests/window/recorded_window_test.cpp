// The show recorded in the window as it plays: the same file, byte for byte,
// as the headless replay of its saved keys makes; ended from outside, a
// whole file that plays.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/screen.h"
#include "platform/key_script.h"
#include "tests/decoded_video.h"
#include "tests/disk_listing.h"
#include "tests/run_program.h"
#include "tests/window/x_session.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using xtest::Child;
using xtest::Seconds;
using xtest::XServer;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

// A recording that cannot be made is refused before the show starts, in one
// line, leaving nothing; no display is needed to find that out.
TEST(RecordedWindowArguments, ARecordingThatCannotBeMadeIsRefusedFirst) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--record", "show.avi"}, 2,
         "cannot record to 'show.avi': the name must end in .gif, .mp4 or .webm to say the kind of recording"},
        {{"--record", "show.webm", "--save-keys", "./show.webm"}, 2, "would both write"},
        {{"--record", "no/such/show.mp4"}, 1, "cannot write 'no/such/show.mp4': the folder 'no/such' does not exist"},
        {{"--record-scale", "4", "--record", "show.mp4"}, 2, "bad --record-scale value '4'"},
        {{"--fps", "0", "--record", "show.mp4"}, 2, "bad --fps value '0'"},
    };
    const fs::path dir = fs::path(::testing::TempDir()) / ("vt-record-arguments-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const Case& c : cases) {
        const auto r = testing::runProgram(VT_SHOW_PROGRAM, c.args, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("vantorelisas: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(testing::listing(dir).empty()) << c.args[1];
    }
    fs::remove_all(dir);
}

// The window's videos come from its module, looked for beside the program
// (as a build leaves it) and where the install puts it; nothing else stands
// in for it, and a GIF needs none. Asked for before the display is, so no
// display is needed to see which it found.
TEST(RecordedWindowArguments, VideosComeFromTheModuleBesideTheProgram) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(name);
    const fs::path dir = fs::path(::testing::TempDir()) / ("vt-video-module-" + std::to_string(getpid()));
    const fs::path bin = dir / "bin", work = dir / "work", module = bin / "vantorelisas-video.so";
    fs::remove_all(dir);
    fs::create_directories(bin);
    fs::create_directories(work);
    fs::copy_file(VT_SHOW_PROGRAM, bin / "vantorelisas");
    const std::string noDisplay = "vantorelisas: no display found";
    struct Case {
        const char* what;
        const char* moduleFrom;  // copied beside the program; nullptr: none there
        const char* file;
        std::string message;
    };
    const std::string junk = (dir / "junk.so").string();
    std::ofstream(junk) << "not a module\n";
    const fs::path built = fs::path(VT_SHOW_PROGRAM).parent_path() / "vantorelisas-video.so";
    const std::vector<Case> cases = {
        {"no module", nullptr, "show.webm",
         "vantorelisas: cannot record a video: the program's video module is missing (neither '" +
             (dir / "lib/vantorelisas/vantorelisas-video.so").string() + "' nor '" + module.string() + "')"},
        {"a GIF without one", nullptr, "show.gif", noDisplay},
        {"a file that is no module", junk.c_str(), "show.mp4",
         "vantorelisas: cannot record a video: " + module.string() + ": "},
        {"the built module", built.c_str(), "show.webm", noDisplay},
    };
    for (const Case& c : cases) {
        fs::remove(module);
        if (c.moduleFrom) fs::copy_file(c.moduleFrom, module);
        const auto r = testing::runProgram(bin / "vantorelisas", {"--record", c.file}, work);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << ": " << r.err;
        EXPECT_TRUE(testing::listing(work).empty()) << c.what;
    }
    fs::remove_all(dir);
}

class RecordedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xtest::findProgram("Xvfb") || !xtest::findProgram("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed (Debian packages xvfb, xdotool)";
        dir = fs::path(::testing::TempDir()) / ("vt-recorded-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        server = std::make_unique<XServer>(1280, 1024);
        ASSERT_TRUE(server->ok()) << server->problem();
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
    // Starts the show and gives its window the keyboard.
    std::unique_ptr<Child> startShow(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {VT_SHOW_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        auto show = std::make_unique<Child>(argv, server->env());
        const auto window = server->waitForWindow("Vantorelisas", Seconds(20));
        if (!window) {
            ADD_FAILURE() << "no window";
            return show;
        }
        EXPECT_EQ(xtest::xdotool(*server, {"windowfocus", "--sync", std::to_string(*window)}), "");
        return show;
    }
    void press(const char* key, double thenWait) {
        EXPECT_EQ(xtest::xdotool(*server, {"key", key}), "") << key;
        std::this_thread::sleep_for(Seconds(thenWait));
    }

    fs::path dir;
    std::unique_ptr<XServer> server;
};

// Small pictures (scale 1) keep the encoder light beside the other tests;
// what is compared is the same at every scale. The gentler explosion reaches
// the replay through the key file.
class RecordedWindowModes : public RecordedWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordedWindowModes, TheRecordingIsTheOneTheReplayOfItsKeysMakes) {
    const bool reduceFlashing = GetParam();
    const fs::path video = dir / "window.mp4", keys = dir / "watched.keys";
    std::vector<std::string> args = {"--record", video.string(), "--record-scale", "1", "--save-keys", keys.string()};
    if (reduceFlashing) args.push_back("--reduce-flashing");
    auto show = startShow(args);
    ASSERT_FALSE(HasFailure());
    std::this_thread::sleep_for(Seconds(2.5));
    press("a", 1.5);  // the tunnel
    press("a", 2.0);  // the zoom, then the night flight
    press("a", 2.5);  // the chase and the explosion, then the final scene
    press("a", 1.5);  // the sparks
    // Escape ends the scene it comes in; on a slow machine that may still be
    // an earlier one, so it comes again until the show is over and its
    // window gone. The recording may then take a while to be complete.
    for (int i = 0; i < 15 && server->waitForWindow("Vantorelisas", Seconds(0)); ++i) press("Escape", 4);
    EXPECT_EQ(show->wait(Seconds(300)), 0) << show->errors();
    // A recording that fell behind says how far it is until it is complete, and nothing else.
    for (const std::string& line : lines(show->errors())) {
        EXPECT_TRUE(line.starts_with("vantorelisas: finishing " + video.string() + ": ") ||
                    line.starts_with("vantorelisas: " + video.string() + " is complete, "))
            << line;
    }
    EXPECT_EQ(parseKeyScript(testing::readWholeFile(keys)).reduceFlashing, reduceFlashing);

    const auto replay = testing::runProgram(
        VT_HEADLESS_PROGRAM, {"--keys-file", keys.string(), "--record", "replay.mp4", "--record-scale", "1"}, dir);
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.err.find("the show ended"), std::string::npos) << replay.err;
    const std::string watched = testing::readWholeFile(video), replayed = testing::readWholeFile(dir / "replay.mp4");
    EXPECT_GT(watched.size(), 50'000u);
    EXPECT_TRUE(watched == replayed) << "the window's recording (" << watched.size()
                                     << " bytes) is not the replay's (" << replayed.size() << " bytes)";
}

INSTANTIATE_TEST_SUITE_P(Explosion, RecordedWindowModes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Gentle" : "AsItIs"; });

// FFmpeg's libraries (and the many they bring) are mapped into the show only
// once it records a video: a show that records nothing, or a GIF, stays lean.
TEST_F(RecordedWindow, OnlyAVideoLoadsTheVideoLibraries) {
    const struct {
        std::vector<std::string> args;
        bool loaded;
    } cases[] = {{{}, false}, {{"--record", (dir / "show.gif").string()}, false},
                 {{"--record", (dir / "show.webm").string(), "--record-scale", "1"}, true}};
    for (const auto& c : cases) {
        auto show = startShow(c.args);
        ASSERT_FALSE(HasFailure());
        std::this_thread::sleep_for(Seconds(1));
        const std::string maps = testing::readWholeFile("/proc/" + std::to_string(show->pid()) + "/maps");
        ASSERT_NE(maps.find("vantorelisas"), std::string::npos) << "the show's own map is read";
        EXPECT_EQ(maps.find("libavcodec") != std::string::npos, c.loaded) << (c.args.empty() ? "no recording" : c.args[1]);
        EXPECT_EQ(maps.find("vantorelisas-video.so") != std::string::npos, c.loaded);
        show->signal(SIGTERM);
        EXPECT_EQ(show->wait(Seconds(30)), 0) << show->errors();
    }
}

// The terminal's pipe gone (`vantorelisas --record show.gif 2>&1 | head -1`,
// say): what the show says on stderr is lost, the show and its recording are
// not. A shell starts it with stderr into a pipe nobody reads and tells its
// process number and its exit status.
TEST_F(RecordedWindow, AClosedStderrEndsNeitherTheShowNorItsRecording) {
    const fs::path gif = dir / "show.gif";
    auto env = server->env();
    env["XDG_PICTURES_DIR"] = dir.string();
    Child shell({"/bin/sh", "-c",
                 "exec 3>&1; ( \"$0\" --record \"$1\" 2>&1 >/dev/null & echo \"pid $!\" >&3; wait $!; "
                 "echo \"status $?\" >&3 ) | true",
                 VT_SHOW_PROGRAM, gif.string()},
                env);
    const auto pidLine = shell.readLine(Seconds(20));
    ASSERT_TRUE(pidLine && pidLine->starts_with("pid ")) << shell.errors();
    const pid_t show = static_cast<pid_t>(std::stol(pidLine->substr(4)));
    const auto window = server->waitForWindow("Vantorelisas", Seconds(20));
    ASSERT_TRUE(window);
    EXPECT_EQ(xtest::xdotool(*server, {"windowfocus", "--sync", std::to_string(*window)}), "");
    std::this_thread::sleep_for(Seconds(1));
    press("Print", 1.0);  // says on stderr where the picture went
    ::kill(show, SIGTERM);
    EXPECT_EQ(shell.readLine(Seconds(30)), "status 0");
    EXPECT_EQ(shell.wait(Seconds(10)), 0);
    const auto files = testing::listing(dir);
    EXPECT_NE(std::find(files.begin(), files.end(), "show.gif: GIF"), files.end()) << ::testing::PrintToString(files);
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".png: PNG"); }),
              1)
        << ::testing::PrintToString(files);
}

// Ctrl+C in the terminal: the show ends, and the recording up to then is
// finished under its name.
TEST_F(RecordedWindow, AnInterruptedShowLeavesAWholeRecording) {
    const fs::path video = dir / "cut.webm";
    auto show = startShow({"--record", video.string(), "--record-scale", "1"});
    ASSERT_FALSE(HasFailure());
    std::this_thread::sleep_for(Seconds(3));
    show->signal(SIGINT);
    EXPECT_EQ(show->wait(Seconds(30)), 0) << show->errors();
    EXPECT_EQ(testing::listing(dir), std::vector<std::string>{"cut.webm: WebM"}) << "no temporary file is left";
    testing::DecodedVideo decoded(video.string());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    testing::FramesByMoment played(decoded, 60);
    played.readAll();
    EXPECT_EQ(played.faults, std::vector<std::string>{});
    EXPECT_GT(played.lastMoment, 60) << "more than the first second of the title";
}

// The show ends while its recording is far behind (large pictures, the
// automatic show's busy tunnel, one processor for the show, its replay and
// the encoder): the window closes and
// the program says how far the recording is. Ctrl+C then ends the file where
// it got, a whole video of the show so far; a second one leaves at once and
// leaves nothing.
struct FinishingCase {
    const char* name;
    std::vector<int> signals;  // one after the other (two of a kind would be one)
};
void PrintTo(const FinishingCase& c, std::ostream* os) { *os << c.name; }

class FinishingRecording : public RecordedWindow, public ::testing::WithParamInterface<FinishingCase> {};

TEST_P(FinishingRecording, CtrlCWhileFinishing) {
    if (!xtest::findProgram("taskset")) GTEST_SKIP() << "taskset is needed (Debian package util-linux)";
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &cpus)) ++cpu;
    const fs::path video = dir / "long.webm";
    // Its stderr comes as the child's stdout, to be read as it goes.
    Child show({"/bin/sh", "-c", "exec taskset -c \"$0\" \"$1\" --auto --record \"$2\" --record-scale 3 2>&1",
                std::to_string(cpu), VT_SHOW_PROGRAM, video.string()},
               server->env());
    const auto window = server->waitForWindow("Vantorelisas", Seconds(20));
    ASSERT_TRUE(window);
    std::this_thread::sleep_for(Seconds(8));
    server->requestClose(*window);
    std::optional<std::string> line;
    while ((line = show.readLine(Seconds(60))) && !line->starts_with("vantorelisas: finishing ")) {
    }
    if (!line) {
        EXPECT_EQ(show.wait(Seconds(10)), 0) << show.errors();
        GTEST_SKIP() << "the recording kept up with the show: nothing to finish";
    }
    EXPECT_TRUE(line->starts_with("vantorelisas: finishing " + video.string() + ": ")) << *line;
    EXPECT_NE(line->find(" s of show)"), std::string::npos) << *line;
    for (int sig : GetParam().signals) show.signal(sig);
    const auto status = show.wait(Seconds(120));
    std::vector<std::string> said;
    while (auto more = show.readLine(Seconds(0.5))) said.push_back(*more);
    if (GetParam().signals.size() == 1) {
        EXPECT_EQ(status, 0);
        EXPECT_NE(std::find(said.begin(), said.end(),
                            "vantorelisas: " + video.string() +
                                " ends where the recording has got to (again to leave at once, without it)"),
                  said.end())
            << ::testing::PrintToString(said);
        double heldTo = 0, showEnd = 0;
        const std::string holds = "vantorelisas: " + video.string() + " holds the show up to %lf s of %lf";
        ASSERT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& l) {
            return std::sscanf(l.c_str(), holds.c_str(), &heldTo, &showEnd) == 2;
        })) << ::testing::PrintToString(said);
        EXPECT_LT(heldTo, showEnd);
        EXPECT_EQ(testing::listing(dir), std::vector<std::string>{"long.webm: WebM"}) << "no temporary file is left";
        testing::DecodedVideo decoded(video.string());
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        testing::FramesByMoment played(decoded, 60);
        played.readAll();
        EXPECT_EQ(played.faults, std::vector<std::string>{});
        EXPECT_NEAR((played.lastMoment + 1) / 60.0, heldTo, 0.11) << "the file holds the show up to where it says";
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_NE(std::find(said.begin(), said.end(), "vantorelisas: left at once: " + video.string() + " was not made"),
                  said.end())
            << ::testing::PrintToString(said);
        EXPECT_TRUE(testing::listing(dir).empty()) << ::testing::PrintToString(testing::listing(dir));
    }
}

INSTANTIATE_TEST_SUITE_P(, FinishingRecording,
                         ::testing::Values(FinishingCase{"OnceEndsTheFileThere", {SIGINT}},
                                           FinishingCase{"TwiceLeavesAtOnceWithoutIt", {SIGINT, SIGTERM}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Print Screen pressed hundreds of times a second: the window goes on showing
// the show, the presses it cannot save are counted in one line, and the key
// file and the recording are complete.
TEST_F(RecordedWindow, APrintScreenStormHoldsNothingUp) {
    const fs::path pictures = dir / "pictures", video = dir / "storm.webm", keys = dir / "storm.keys";
    fs::create_directories(pictures);
    auto env = server->env();
    env["XDG_PICTURES_DIR"] = pictures.string();
    Child show({VT_SHOW_PROGRAM, "--record", video.string(), "--record-scale", "1", "--save-keys", keys.string()}, env);
    const auto window = server->waitForWindow("Vantorelisas", Seconds(20));
    ASSERT_TRUE(window);
    EXPECT_EQ(xtest::xdotool(*server, {"windowfocus", "--sync", std::to_string(*window)}), "");
    std::this_thread::sleep_for(Seconds(1.5));
    constexpr int kPresses = 300;
    std::vector<std::string> storm = {"key", "--delay", "3"};
    storm.insert(storm.end(), kPresses, "Print");
    std::thread presses([&] { EXPECT_EQ(xtest::xdotool(*server, storm), ""); });
    // The title's figures rock on meanwhile.
    std::this_thread::sleep_for(Seconds(0.2));
    const auto before = server->grab(*window, 0, 0, kScreenWidth, kScreenHeight);
    std::this_thread::sleep_for(Seconds(1));
    const auto after = server->grab(*window, 0, 0, kScreenWidth, kScreenHeight);
    presses.join();
    EXPECT_FALSE(before.empty());
    EXPECT_NE(before, after) << "the window showed the same picture a second later";
    show.signal(SIGTERM);
    EXPECT_EQ(show.wait(Seconds(300)), 0) << show.errors();

    const std::string& err = show.errors();
    int saidSaved = 0, notSaved = 0, countLines = 0;
    for (const std::string& line : lines(err)) {
        if (line.starts_with("vantorelisas: picture of show time ")) ++saidSaved;
        countLines += std::sscanf(line.c_str(), "vantorelisas: %d presses of Print Screen or Ctrl+S not saved", &notSaved);
    }
    const auto files = testing::listing(pictures);
    EXPECT_GE(files.size(), 8u);
    EXPECT_LE(countLines, 1) << "one line counts them all";
    EXPECT_EQ(static_cast<int>(files.size()), saidSaved);
    EXPECT_EQ(static_cast<int>(files.size()) + notSaved, kPresses) << err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
    for (const std::string& f : files) EXPECT_TRUE(f.ends_with(".png: PNG")) << f;
    const auto listed = testing::listing(dir);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "storm.webm: WebM"), listed.end()) << ::testing::PrintToString(listed);
    const std::string keyFile = testing::readWholeFile(keys);
    EXPECT_NE(keyFile.find("\nseed "), std::string::npos) << keyFile;
    EXPECT_NE(keyFile.find("\nstart-time "), std::string::npos) << keyFile;
    EXPECT_EQ(keyFile.find("Print"), std::string::npos) << "Print Screen is no key of the show";
}

}  // namespace
}  // namespace vt
