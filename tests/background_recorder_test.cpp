// Recordings encoded on a thread of their own: the same file as in the
// foreground, pictures left out and counted when the encoder falls behind,
// errors carried to the end, a lower priority for the encoder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "output/background_recorder.h"
#include "output/file.h"
#include "tests/decoded_video.h"
#include "tests/disk_listing.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kMs = 1'000'000;

// What a stand-in recorder was given, and a gate that holds its observe().
struct Log {
    std::mutex mutex;
    std::condition_variable cv;
    bool gateOpen = true;
    std::vector<std::int64_t> seen;  // show times, in the order observed
    std::vector<int> firstPixels;    // pixel (0, 0) of each picture
    std::optional<std::int64_t> finishedAt;
    int niceness = 0;  // of the thread that opened it
    bool failNext = false;

    void hold() {
        std::lock_guard lock(mutex);
        gateOpen = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        cv.notify_all();
    }
};

class StandIn : public Recorder {
public:
    explicit StandIn(Log& log) : log_(log) {}
    void observe(const Screen& screen, std::int64_t nanos) override {
        std::unique_lock lock(log_.mutex);
        log_.cv.wait(lock, [&] { return log_.gateOpen; });
        if (log_.failNext) throw OutputError("cannot write 'x.mp4': No space left on device");
        log_.seen.push_back(nanos);
        log_.firstPixels.push_back(screen.at(0, 0));
    }
    void finish(std::int64_t endNanos) override {
        std::lock_guard lock(log_.mutex);
        log_.finishedAt = endNanos;
    }
    int framesWritten() const override { return static_cast<int>(log_.seen.size()); }

private:
    Log& log_;
};

BackgroundRecorder::Open standIn(Log& log) {
    return [&log] {
        log.niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return std::make_unique<StandIn>(log);
    };
}

Screen pictureNumber(int n) {
    Screen s;
    s.at(0, 0) = static_cast<std::uint8_t>(n);
    for (int y = 0; y < kScreenHeight; y += 7) s.at((n * 37 + y) % kScreenWidth, y) = static_cast<std::uint8_t>(n);
    s.changes = static_cast<std::uint64_t>(n);
    return s;
}

TEST(BackgroundRecorder, EncodesOnALowerPriorityAndFinishesInOrder) {
    Log log;
    const int showNiceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    BackgroundRecorder rec(standIn(log), 4);
    for (int n = 1; n <= 10; ++n) rec.observe(pictureNumber(n), n * 10 * kMs);
    rec.finish(200 * kMs);
    EXPECT_EQ(log.niceness, std::min(showNiceness + 10, 19));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), showNiceness) << "the show's thread keeps its own";
    // The encoder may keep up or not: what it was given is in order, and
    // with what was left out it makes every picture.
    const auto dropped = rec.dropped();
    EXPECT_EQ(static_cast<int>(log.seen.size()) + dropped.pictures, 10);
    EXPECT_TRUE(std::is_sorted(log.seen.begin(), log.seen.end()));
    EXPECT_EQ(log.finishedAt, 200 * kMs);
    EXPECT_EQ(rec.framesWritten(), static_cast<int>(log.seen.size()));
}

// An encoder held up: two pictures wait in the two slots, the rest are left
// out and counted from the first of them; nothing blocks the show.
TEST(BackgroundRecorder, PicturesBeyondTheSlotsAreLeftOutAndCounted) {
    Log log;
    log.hold();
    BackgroundRecorder rec(standIn(log), 2);
    for (int n = 1; n <= 5; ++n) rec.observe(pictureNumber(n), n * 10 * kMs);
    const auto dropped = rec.dropped();
    EXPECT_EQ(dropped.pictures, 3);
    EXPECT_EQ(dropped.firstNanos, 30 * kMs);
    log.release();
    rec.observe(pictureNumber(6), 60 * kMs);  // may find a slot again, or not
    rec.finish(100 * kMs);
    ASSERT_GE(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0], 10 * kMs);
    EXPECT_EQ(log.seen[1], 20 * kMs);
    EXPECT_EQ(log.firstPixels[0], 1) << "each slot keeps its own copy of the picture";
    EXPECT_EQ(log.firstPixels[1], 2);
}

TEST(BackgroundRecorder, AnErrorInEncodingIsThrownByFinish) {
    Log log;
    BackgroundRecorder rec(standIn(log), 4);
    log.failNext = true;
    rec.observe(pictureNumber(1), 0);
    for (int n = 2; n <= 20; ++n) rec.observe(pictureNumber(n), n * kMs);
    try {
        rec.finish(30 * kMs);
        ADD_FAILURE() << "finished after an error";
    } catch (const OutputError& e) {
        EXPECT_STREQ(e.what(), "cannot write 'x.mp4': No space left on device");
    }
    EXPECT_FALSE(log.finishedAt) << "a file that could not be written is not finished";
}

TEST(BackgroundRecorder, AFileThatCannotBeStartedFailsAtOnce) {
    const BackgroundRecorder::Open failing = []() -> std::unique_ptr<Recorder> {
        throw OutputError("cannot write 'x.mp4': Permission denied");
    };
    try {
        BackgroundRecorder rec(failing, 4);
        ADD_FAILURE() << "started";
    } catch (const OutputError& e) {
        EXPECT_STREQ(e.what(), "cannot write 'x.mp4': Permission denied");
    }
}

// The real encoder behind the thread: the file is the one made in the
// foreground, frame for frame; abandoned, it leaves nothing.
TEST(BackgroundRecorder, MakesTheSameVideoAsTheForeground) {
    const testing::TempFolder folder("vt-background-test");
    const auto record = [&](Recorder& rec) {
        for (int n = 0; n < 12; ++n) rec.observe(pictureNumber(n), n * 40 * kMs);
        rec.finish(500 * kMs);
    };
    {
        auto direct = openRecorder(checkOutputPath(folder.path / "direct.mp4"), {30, 1});
        record(*direct);
    }
    {
        BackgroundRecorder behind([&] { return openRecorder(checkOutputPath(folder.path / "behind.mp4"), {30, 1}); },
                                  16);
        record(behind);
        EXPECT_EQ(behind.dropped().pictures, 0);
        EXPECT_EQ(behind.framesWritten(), 15);
    }
    testing::DecodedVideo a((folder.path / "direct.mp4").string()), b((folder.path / "behind.mp4").string());
    ASSERT_TRUE(a.ok() && b.ok());
    testing::DecodedFrame fa, fb;
    int frames = 0;
    while (a.next(fa)) {
        ASSERT_TRUE(b.next(fb)) << "frame " << frames;
        EXPECT_EQ(fa.seconds, fb.seconds);
        EXPECT_TRUE(fa.rgb == fb.rgb) << "frame " << frames;
        ++frames;
    }
    EXPECT_FALSE(b.next(fb));
    EXPECT_EQ(frames, 15);

    {
        BackgroundRecorder abandoned([&] { return openRecorder(checkOutputPath(folder.path / "gone.webm"), {}); }, 4);
        abandoned.observe(pictureNumber(1), 0);
    }
    EXPECT_EQ(testing::listing(folder.path), (std::vector<std::string>{"behind.mp4: MP4", "direct.mp4: MP4"}));
}

}  // namespace
}  // namespace vt
