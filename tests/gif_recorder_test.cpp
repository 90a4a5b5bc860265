#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "output/gif_recorder.h"
#include "tests/disk_listing.h"
#include "tests/full_disk.h"
#include "tests/gif_file.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

using testing::GifFile;

constexpr std::int64_t kMs = 1'000'000;

using testing::namesIn;

TEST(GifRecorder, FramesDelaysRectanglesAndColours) {
    const testing::TempFolder folder("vt-gif-test");
    const fs::path path = folder.path / "show.gif";
    Screen s;
    {
        GifRecorder rec(checkOutputPath(path), 25);
        rec.observe(s, 0);         // frame 1: black, default palette
        rec.observe(s, 10 * kMs);  // before the next frame boundary: ignored
        s.at(100, 50) = 4;
        s.at(110, 60) = 4;
        rec.observe(s, 40 * kMs);  // frame 2: a changed rectangle
        rec.observe(s, 80 * kMs);  // unchanged: frame 2 lasts longer
        rec.observe(s, 120 * kMs);
        s.palette[4] = {63, 0, 0};
        rec.observe(s, 160 * kMs);  // frame 3: new colours, so the whole screen
        rec.finish(500 * kMs);
        EXPECT_EQ(rec.framesWritten(), 3);
    }
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"show.gif"}) << "no temporary file is left";
    GifFile f(path.string());
    ASSERT_NE(f.gif, nullptr);
    EXPECT_EQ(f.gif->SWidth, 640);
    EXPECT_EQ(f.gif->SHeight, 480);
    ASSERT_EQ(f.gif->ImageCount, 3);
    EXPECT_EQ(f.delayOf(0), 4);
    EXPECT_EQ(f.delayOf(1), 12);
    EXPECT_EQ(f.delayOf(2), 34);

    const SavedImage& second = f.gif->SavedImages[1];
    EXPECT_EQ(second.ImageDesc.Left, 100);
    EXPECT_EQ(second.ImageDesc.Top, 50);
    EXPECT_EQ(second.ImageDesc.Width, 11);
    EXPECT_EQ(second.ImageDesc.Height, 11);
    EXPECT_EQ(second.RasterBits[0], 4);
    const ColorMapObject* map = second.ImageDesc.ColorMap ? second.ImageDesc.ColorMap : f.gif->SColorMap;
    EXPECT_EQ(map->Colors[4].Red, 170);  // default red (42, 0, 0)

    const SavedImage& third = f.gif->SavedImages[2];
    EXPECT_EQ(third.ImageDesc.Width, 640);
    EXPECT_EQ(third.ImageDesc.Height, 480);
    ASSERT_NE(third.ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(third.ImageDesc.ColorMap->Colors[4].Red, 255);
    EXPECT_EQ(third.ImageDesc.ColorMap->Colors[1].Blue, 170);
}

TEST(GifRecorder, AnUnwritablePathFailsAtOnceAndAbandonedRecordingsLeaveNothing) {
    const testing::TempFolder folder("vt-gif-test");
    const fs::path missing = folder.path / "no-such-folder" / "x.gif";
    EXPECT_THROW(GifRecorder(OutputTarget{missing, missing, missing}, 25), OutputError);
    const fs::path path = folder.path / "abandoned.gif";
    {
        GifRecorder rec(checkOutputPath(path), 25);
        rec.observe(Screen{}, 0);
        EXPECT_EQ(namesIn(folder.path).size(), 1u) << "the recording is written to a temporary file as it goes";
    }
    EXPECT_TRUE(namesIn(folder.path).empty());
}

// A disk that fills up during the recording: one line naming the file and
// the reason, and nothing left, whether it fills at the first frame or at
// the last bytes of the file.
TEST(GifRecorder, AFullDiskIsReportedWithTheFileAndTheReason) {
    const testing::TempFolder folder("vt-gif-test");
    const fs::path path = folder.path / "full.gif";
    const FileSystemCalls full = testing::fullDiskCalls();
    // The header goes out through a buffer of the GIF library's, so the
    // first write may come at any step: run the whole recording.
    std::string message;
    try {
        GifRecorder rec(checkOutputPath(path), 25, full);
        Screen s;
        for (int frame = 0; frame < 30; ++frame) {
            s.at(frame, frame) = 4;
            rec.observe(s, frame * 40 * kMs);
        }
        rec.finish(2000 * kMs);
    } catch (const OutputError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "cannot write '" + path.string() + "': No space left on device");
    EXPECT_TRUE(namesIn(folder.path).empty());
}

}  // namespace
}  // namespace vt
