// Print Screen's saver: the window's thread hands over a copy and goes on;
// eight pictures wait at most, the presses beyond them are counted, and each
// saved file is the picture of its own press.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "tests/png_text.h"
#include "tests/temp_folder.h"
#include "window/print_screen.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The pictures folder, given only when the test opens the gate: the saver's
// thread waits there as it would on a slow disk.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

FrameSnapshot pictureOf(int n) {
    FrameSnapshot f;
    f.pixels[static_cast<std::size_t>(n)] = 15;
    f.showNanos = 1'000'000'000 + n * 16'666'667LL;
    return f;
}

std::vector<std::uint8_t> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PictureSaver, EightWaitAtMostAndTheRestAreCounted) {
    const testing::TempFolder folder("vt-print-screen");
    Gate gate;
    PictureSaver saver([&](const std::string& name) -> std::optional<std::string> {
        if (name != "XDG_PICTURES_DIR") return std::nullopt;
        std::unique_lock lock(gate.mutex);
        gate.cv.wait(lock, [&] { return gate.open; });
        return folder.path.string();
    });
    int taken = 0;
    for (int n = 0; n < 30; ++n) taken += saver.save(pictureOf(n));
    EXPECT_EQ(taken, PictureSaver::kWaiting) << "the first eight, while the disk holds the first up";
    EXPECT_EQ(saver.notSaved(), 30 - PictureSaver::kWaiting);
    gate.release();
    int steps = 0;
    saver.finish([&] { ++steps; });
    EXPECT_EQ(steps, PictureSaver::kWaiting);
    EXPECT_FALSE(saver.save(pictureOf(40))) << "nothing is taken once finished";

    std::set<std::string> times;
    for (const auto& entry : fs::directory_iterator(folder.path)) {
        const auto time = testing::pngText(bytesOf(entry.path()), "Show-Time");
        ASSERT_TRUE(time) << entry.path();
        times.insert(*time);
    }
    std::set<std::string> expected;
    for (int n = 0; n < PictureSaver::kWaiting; ++n) expected.insert(formatShowTime(pictureOf(n).showNanos));
    EXPECT_EQ(times, expected) << "each file the picture of its own press";
}

// Presses within the slots are all saved, finish() waiting for them; a saver
// never pressed has no thread to wait for.
TEST(PictureSaver, PressesWithinTheSlotsAreAllSaved) {
    const testing::TempFolder folder("vt-print-screen");
    {
        PictureSaver idle;
    }
    PictureSaver saver([&](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_PICTURES_DIR") return folder.path.string();
        return std::nullopt;
    });
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(saver.save(pictureOf(n)));
    EXPECT_EQ(saver.notSaved(), 0);
    saver.skip();  // a repeat
    saver.finish({});
    EXPECT_EQ(saver.notSaved(), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator{}), 3);
}

}  // namespace
}  // namespace vt
