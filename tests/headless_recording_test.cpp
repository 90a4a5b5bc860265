// Recordings made by the vantorelisas-headless program: videos of a scripted
// show decoded again, and runs ended by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/decoded_video.h"
#include "tests/disk_listing.h"
#include "tests/png_rgb.h"
#include "tests/private_mounts.h"
#include "tests/runner_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::DecodedFrame;
using testing::DecodedVideo;
using testing::readFile;
using testing::Result;

// The number in the trace's "recorded N frames" line; -1 without one.
int framesRecorded(const std::string& trace) {
    std::smatch m;
    if (!std::regex_search(trace, m, std::regex("recorded ([0-9]+) frames to"))) return -1;
    return std::stoi(m[1]);
}

// A shot as a video frame at `scale` should show it, and which of its pixels
// have a chroma sample covering show pixels of one colour only: those must
// come back within 3 levels.
struct Expected {
    int scale = 1;
    std::vector<unsigned char> rgb;  // of the shot
    std::vector<char> uniform;       // by picture pixel
    long uniformCount = 0;
};
Expected expectedFrom(const std::vector<unsigned char>& shot, int scale) {
    Expected e{scale, shot, {}, 0};
    const int width = 640 * scale, height = 480 * scale;
    const auto shown = [&](int x, int y) { return &shot[static_cast<std::size_t>(((y / scale) * 640 + x / scale) * 3)]; };
    e.uniform.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* want = shown(x, y);
            bool uniform = true;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) uniform = uniform && std::equal(want, want + 3, shown((x & ~1) + dx, (y & ~1) + dy));
            e.uniform[static_cast<std::size_t>(y * width + x)] = uniform;
            e.uniformCount += uniform;
        }
    return e;
}

// The pixels of one-colour blocks more than 3 levels off; with `first`, at
// most one.
long pixelsOff(const DecodedFrame& f, const Expected& e, bool first = false) {
    long off = 0;
    for (int y = 0; y < f.height; ++y) {
        const unsigned char* want = &e.rgb[static_cast<std::size_t>((y / e.scale) * 640 * 3)];
        for (int x = 0; x < f.width; ++x) {
            if (!e.uniform[static_cast<std::size_t>(y * f.width + x)]) continue;
            const unsigned char* w = want + (x / e.scale) * 3;
            const std::uint8_t* got = f.at(x, y);
            if (std::abs(got[0] - w[0]) > 3 || std::abs(got[1] - w[1]) > 3 || std::abs(got[2] - w[2]) > 3) {
                ++off;
                if (first) return off;
            }
        }
    }
    return off;
}

class RecordingTest : public testing::RunnerTest {};

// The format by the name, the frame rate and the size by the options: every
// frame at its time, and the held credits page as the shot shows it.
TEST_F(RecordingTest, VideosHaveTheirFramesAtTheirTimesAndTheColoursOfTheShow) {
    struct Case {
        std::string file;
        std::vector<std::string> options;
        const char* codec;
        int fps, width, height;
    };
    const std::vector<Case> cases = {
        {"show.webm", {}, "vp9", 60, 1280, 960},
        {"show.mp4", {}, "h264", 60, 1280, 960},
        {"small.mp4", {"--fps", "24", "--record-scale", "1"}, "h264", 24, 640, 480},
        {"large.webm", {"--fps", "10", "--record-scale", "3"}, "vp9", 10, 1920, 1440},
    };
    // The credits page is up from 1.5 s to 2 s.
    constexpr double kShotAt = 1.75, kUntil = 2.2;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--seed", "1", "--keys", "1.5:? 2:x", "--until", "2.2",
                                         "--shot", "1.75:credits.png", "--record", c.file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = run(args);
        ASSERT_EQ(r.status, 0) << c.file << "\n" << r.err;
        const int moments = static_cast<int>(std::ceil(kUntil * c.fps - 1e-9));
        const auto shot = testing::decodeRgb(readFile(dir / "credits.png"));
        ASSERT_EQ(shot.size(), 640u * 480u * 3u);

        DecodedVideo video((dir / c.file).string());
        ASSERT_TRUE(video.ok()) << c.file << ": " << video.error;
        EXPECT_EQ(video.codecName, c.codec);
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_DOUBLE_EQ(video.gridRate, c.fps);
        const Expected expected = expectedFrom(shot, c.width / 640);
        if (c.width == 1280) {
            EXPECT_EQ(expected.uniformCount, 1280L * 960L) << "at scale 2 every block is one show pixel";
        }
        testing::FramesByMoment frames(video, c.fps);
        const DecodedFrame* f = frames.at(static_cast<int>(kShotAt * c.fps));
        ASSERT_NE(f, nullptr) << c.file;
        // H.264 High is lossy: a sample within 1 of its value moves a few
        // pixels at colour edges more than 3 (output/video_encodings.cpp).
        const bool lossy = c.codec == std::string("h264");
        EXPECT_LE(pixelsOff(*f, expected), lossy ? expected.uniformCount / 10000 : 0L)
            << c.file << ": of " << expected.uniformCount << " pixels in blocks of one colour";
        frames.at(moments);
        EXPECT_FALSE(frames.more()) << c.file;
        EXPECT_EQ(frames.faults, std::vector<std::string>{}) << c.file;
        EXPECT_EQ(frames.lastMoment, moments - 1) << c.file << ": the last picture is held to the end";
        EXPECT_EQ(framesRecorded(r.err), frames.framesRead) << r.err;
        EXPECT_LT(frames.framesRead, moments) << c.file << ": the held credits page is one frame";
    }
}

// As for every output, the same arguments give the same file, byte for byte.
TEST_F(RecordingTest, TheSameArgumentsGiveTheSameVideo) {
    for (const char* file : {"show.mp4", "show.webm"}) {
        const std::vector<std::string> args = {"--seed", "1", "--keys", "0.5:a", "--until", "1", "--record", file};
        ASSERT_EQ(run(args).status, 0);
        fs::rename(dir / file, dir / (std::string("1-") + file));
        ASSERT_EQ(run(args).status, 0);
        const std::string first = readFile(dir / (std::string("1-") + file)), second = readFile(dir / file);
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first == second) << file << " differs between two runs";
    }
}

// The show time of the trace line that ends in `what`; -1 without one.
double tracedAt(const std::string& trace, const std::string& what) {
    std::smatch m;
    if (!std::regex_search(trace, m, std::regex("\\[([0-9.]+) s\\] " + what + "\n"))) return -1;
    return std::stod(m[1]);
}

// The closing line is held for three seconds at the end of the show, and the
// video holds it as long: every frame from its first to the last shows it.
TEST_F(RecordingTest, TheClosingLineIsHeldForItsThreeSeconds) {
    constexpr int kFps = 10;
    const Result r = run({"--seed", "1", "--keys", "2:a 4:a 6:a 9:a 16:Escape", "--shot", "17.5:closing.png",
                          "--record", "show.webm", "--fps", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    const double closing = tracedAt(r.err, "phase closing"), end = tracedAt(r.err, "the show ended");
    ASSERT_GT(closing, 0) << r.err;
    ASSERT_GT(end - closing, 3.0) << r.err;
    const int moments = static_cast<int>(std::ceil(end * kFps));
    const auto shot = testing::decodeRgb(readFile(dir / "closing.png"));
    ASSERT_EQ(shot.size(), 640u * 480u * 3u);
    const Expected expected = expectedFrom(shot, 2);
    DecodedVideo video((dir / "show.webm").string());
    ASSERT_TRUE(video.ok()) << video.error;
    testing::FramesByMoment frames(video, kFps);
    int held = 0;
    for (int k = 0; k < moments; ++k) {
        const DecodedFrame* f = frames.at(k);
        ASSERT_NE(f, nullptr) << "moment " << k;
        const bool shows = pixelsOff(*f, expected, true) == 0;
        if (k < closing * kFps) {
            EXPECT_FALSE(shows) << "moment " << k << " is before the closing line";
        } else {
            EXPECT_TRUE(shows) << "moment " << k << " is in the closing line's hold";
            ++held;
        }
    }
    EXPECT_FALSE(frames.more());
    EXPECT_EQ(frames.lastMoment, moments - 1);
    EXPECT_EQ(frames.faults, std::vector<std::string>{});
    EXPECT_EQ(framesRecorded(r.err), frames.framesRead);
    EXPECT_GE(held, 30) << "three seconds at " << kFps << " frames a second";
}

// A disk that fills up during a video, in its middle or at its last bytes
// (where an MP4 puts its index): one line naming the file and the reason,
// status 1, and nothing left.
TEST_F(RecordingTest, AFullDiskNamesTheFileAndLeavesNothing) {
    const std::vector<std::string> show = {"--seed", "1", "--until", "1", "--record"};
    for (const char* extension : {".mp4", ".webm"}) {
        std::vector<std::string> args = show;
        args.push_back(std::string("whole") + extension);
        ASSERT_EQ(run(args).status, 0);
        const auto pages = (fs::file_size(dir / args.back()) + 4095) / 4096;
        for (const auto limit : {std::uintmax_t{16}, pages - 1}) {
            const std::string small = "small-" + std::to_string(limit);
            const testing::TmpfsMount mount(dir / small, 0, "size=" + std::to_string(limit * 4096));
            if (!mount.mounted) GTEST_SKIP() << mount.error << "; the recorder's own tests stand in for a full disk";
            args.back() = small + "/show" + extension;
            const Result r = run(args);
            EXPECT_EQ(r.status, 1) << args.back() << "\n" << r.err;
            EXPECT_EQ(testing::messages(r.err),
                      std::vector<std::string>{"cannot write '" + args.back() + "': No space left on device"})
                << r.err;
            EXPECT_TRUE(testing::listing(dir / small).empty()) << args.back();
        }
    }
}

class SignalTest : public testing::RunnerTest {
protected:
    // Starts a long recording and waits until its temporary file holds
    // `bytes`: the show is well under way.
    Child startRecording(const std::string& file, std::uintmax_t bytes) {
        const Child child = start({"--seed", "1", "--until", "3600", "--record", file});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& e : fs::directory_iterator(dir)) {
                std::error_code ec;
                if (e.path().filename().string().rfind("." + file + ".tmp-", 0) == 0 && e.file_size(ec) >= bytes)
                    return child;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no temporary file of " << bytes << " bytes for " << file;
        return child;
    }
    // Waits up to `seconds` for the child to end; kills it after that.
    Result finishWithin(const Child& child, double seconds, bool& ended) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        ended = false;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(child.pid, &status, WNOHANG | WNOWAIT) != 0) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) ::kill(child.pid, SIGKILL);
        return finish(child);
    }
};

// SIGINT, SIGTERM and SIGHUP: the recording up to that moment, complete
// under its name, and the program ends by the signal.
TEST_F(SignalTest, AnInterruptedRecordingIsFinishedUnderItsName) {
    struct Case {
        int signal;
        std::string file, kind;
    };
    const std::vector<Case> cases = {
        {SIGINT, "show.mp4", "MP4"}, {SIGTERM, "show.webm", "WebM"}, {SIGHUP, "show.gif", "GIF"}};
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        const Child child = startRecording(c.file, 200'000);
        ::kill(child.pid, c.signal);
        bool ended = false;
        const Result r = finishWithin(child, 60, ended);
        ASSERT_TRUE(ended) << c.file << ": still running a minute after the signal";
        EXPECT_EQ(r.signal, c.signal) << c.file << "\n" << r.err;
        EXPECT_NE(r.err.find("stopped by SIG" + std::string(sigabbrev_np(c.signal)) + ", during title"), std::string::npos)
            << r.err;
        EXPECT_EQ(testing::listing(dir), std::vector<std::string>{c.file + ": " + c.kind}) << "no temporary file";
        const int frames = framesRecorded(r.err);
        EXPECT_GT(frames, 10) << r.err;
        if (c.kind == "GIF") continue;
        DecodedVideo video((dir / c.file).string());
        ASSERT_TRUE(video.ok()) << video.error;
        testing::FramesByMoment played(video, 60);
        played.readAll();
        EXPECT_EQ(played.faults, std::vector<std::string>{}) << c.file;
        EXPECT_EQ(played.framesRead, frames) << c.file << ": every frame written is played";
    }
}

// SIGKILL cannot be caught: only the temporary file is left, never a
// truncated file under the recording's name.
TEST_F(SignalTest, AKilledRecordingLeavesOnlyItsTemporaryFile) {
    const Child child = startRecording("show.mp4", 100'000);
    ::kill(child.pid, SIGKILL);
    const Result r = finish(child);
    EXPECT_EQ(r.signal, SIGKILL);
    const auto names = filesIn(dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".show.mp4.tmp-", 0), 0u) << names[0];
}

}  // namespace
}  // namespace vt
