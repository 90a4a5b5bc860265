// The headless runner's videos come from the video module, as the window's
// do: a run that records none has nothing of FFmpeg's in its memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/disk_listing.h"
#include "tests/runner_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::Result;

// Looked for beside the program (as a build leaves it) and where the install
// puts it, nothing else standing in for it; a GIF needs none.
TEST(HeadlessVideoModule, IsTheOneBesideTheProgramOrWhereTheInstallPutsIt) {
    const testing::TempFolder folder("vt-headless-module");
    const fs::path bin = folder.path / "bin", work = folder.path / "work", module = bin / "vantorelisas-video.so";
    fs::create_directories(bin);
    fs::create_directories(work);
    fs::copy_file(VT_HEADLESS_PROGRAM, bin / "vantorelisas-headless");
    const fs::path junk = folder.path / "junk.so";
    std::ofstream(junk) << "not a module\n";
    const fs::path built = fs::path(VT_HEADLESS_PROGRAM).parent_path() / "vantorelisas-video.so";
    const fs::path installed = folder.path / "lib/vantorelisas/vantorelisas-video.so";
    struct Case {
        const char* what;
        fs::path moduleFrom;  // copied to `moduleTo`; empty: none anywhere
        fs::path moduleTo;
        const char* file;
        int status;
        std::string message;  // the first words of the one message; empty: none
        std::string made;     // as the folder's listing says it
    };
    const std::vector<Case> cases = {
        {"no module", {}, {}, "show.webm", 1,
         "vantorelisas-headless: cannot record a video: the program's video module is missing (neither '" +
             installed.string() + "' nor '" + module.string() + "')",
         ""},
        {"a GIF without one", {}, {}, "show.gif", 0, "", "show.gif: GIF"},
        {"a file that is no module", junk, module, "show.mp4", 1,
         "vantorelisas-headless: cannot record a video: " + module.string() + ": ", ""},
        {"the built module beside it", built, module, "show.mp4", 0, "", "show.mp4: MP4"},
        {"the built module where the install puts it", built, installed, "show.mp4", 0, "", "show.mp4: MP4"},
    };
    for (const Case& c : cases) {
        fs::remove(module);
        fs::remove_all(folder.path / "lib");
        for (const auto& e : fs::directory_iterator(work)) fs::remove_all(e.path());
        if (!c.moduleFrom.empty()) {
            fs::create_directories(c.moduleTo.parent_path());
            fs::copy_file(c.moduleFrom, c.moduleTo);
        }
        const auto r = testing::runProgram(bin / "vantorelisas-headless",
                                           {"--seed", "1", "--until", "0.1", "--record", c.file},
                                           work);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        const std::vector<std::string> said = testing::messages(r.err);
        if (c.message.empty()) {
            EXPECT_TRUE(said.empty()) << c.what << ": " << r.err;
        } else {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
            EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << ": " << r.err;
        }
        EXPECT_EQ(testing::listing(work), c.made.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.made})
            << c.what;
    }
}

class HeadlessLibraries : public testing::RunnerTest {
protected:
    // Waits until the child has traced the title scene: past its start-up,
    // its outputs checked and opened, the show under way.
    bool waitForTitle(const Child& child) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (testing::readFile(child.errFile).find("phase title") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// What the running program has mapped, read from /proc while it plays a long
// run (a day of show time that it is killed long before): nothing in the
// program is there for the test, and the program is not traced.
TEST_F(HeadlessLibraries, OnlyAVideoMapsFfmpegsLibraries) {
    const struct {
        const char* what;
        std::vector<std::string> outputs;
        bool video;
    } cases[] = {
        {"no output", {}, false},
        {"shots", {"--shot", "86000:late.png"}, false},
        {"a GIF", {"--record", "show.gif"}, false},
        {"an MP4", {"--record", "show.mp4"}, true},
        {"a WebM", {"--record", "show.webm"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--seed", "1", "--until", "86400"};
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        const Child child = start(args);
        ASSERT_GT(child.pid, 0);
        const bool playing = waitForTitle(child);
        const std::string maps = testing::readFile("/proc/" + std::to_string(child.pid) + "/maps");
        ::kill(child.pid, SIGKILL);
        const Result r = finish(child);
        ASSERT_TRUE(playing) << c.what << ": the title never came\n" << r.err;
        EXPECT_EQ(r.signal, SIGKILL) << c.what << ": the run ended before it was read\n" << r.err;
        ASSERT_NE(maps.find("/vantorelisas-headless\n"), std::string::npos) << c.what << ": the program's own map is read";
        for (const char* library : {"libavcodec", "libavformat", "libavutil", "vantorelisas-video.so"})
            EXPECT_EQ(maps.find(library) != std::string::npos, c.video) << c.what << ": " << library;
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    }
}

}  // namespace
}  // namespace vt
