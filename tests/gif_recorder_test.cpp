#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/gif_recorder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

struct GifFile {
    explicit GifFile(const std::string& path) {
        int error = 0;
        gif = DGifOpenFileName(path.c_str(), &error);
        if (gif) DGifSlurp(gif);
    }
    ~GifFile() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
    int delayOf(int frame) const {
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, frame, &gcb);
        return gcb.DelayTime;
    }
    GifFileType* gif = nullptr;
};

constexpr std::int64_t kMs = 1'000'000;

TEST(GifRecorder, FramesDelaysRectanglesAndColours) {
    const fs::path path = fs::temp_directory_path() / "vt_gif_recorder_test.gif";
    Screen s;
    {
        GifRecorder rec(path.string(), 25);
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
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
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
    fs::remove(path);
}

TEST(GifRecorder, AnUnwritablePathFailsAtOnceAndAbandonedRecordingsLeaveNothing) {
    EXPECT_THROW(GifRecorder("/nonexistent-dir/x.gif", 25), std::runtime_error);
    const fs::path path = fs::temp_directory_path() / "vt_gif_abandoned.gif";
    {
        GifRecorder rec(path.string(), 25);
        rec.observe(Screen{}, 0);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
}

}  // namespace
}  // namespace vt
