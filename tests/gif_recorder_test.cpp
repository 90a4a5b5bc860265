#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "output/gif_recorder.h"
#include "platform/headless.h"
#include "show/show.h"
#include "show/show_state.h"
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

// A picture as a viewer sees it, in 8-bit colours, as one number.
std::uint64_t seenAs(const std::array<std::uint8_t, kPixelCount>& pixels, const Palette& palette) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint8_t p : pixels) {
        const Rgb6& c = palette[p & 15];
        for (const std::uint8_t v : {to8Bit(c.r), to8Bit(c.g), to8Bit(c.b)}) h = (h ^ v) * 1099511628211ull;
    }
    return h;
}

// A whole show, recorded and read back: every frame shows, from its start,
// the picture the display had been handed last by then, pixel for pixel. The
// file's colour table is the first frame's palette; a frame carries its own
// only where its palette is another; unchanged pixels are transparent in
// many frames.
TEST(GifRecorder, AWholeShowReadBackShowsEachPictureAtItsTime) {
    const testing::TempFolder folder("vt-gif-test");
    const fs::path path = folder.path / "show.gif";
    HeadlessPlatform platform;
    for (const auto& [t, key] : std::vector<std::pair<double, KeyText>>{
             {3, "a"}, {8, "a"}, {12, "a"}, {20, "a"}, {26, KeyText(1, '\x1b')}})
        platform.addKey(t, key);
    Device d(platform);
    auto state = std::make_unique<ShowState>();
    ShowHooks hooks;
    hooks.seed = 3;
    struct Handed {
        std::int64_t nanos;
        std::uint64_t seen;
        Palette palette;
    };
    std::vector<Handed> handed;
    int frames = 0;
    {
        GifRecorder rec(checkOutputPath(path), 25);
        platform.frameObserver = [&](const Screen& screen, std::int64_t nanos) {
            rec.observe(screen, nanos);
            handed.push_back({nanos, seenAs(screen.pixels, screen.palette), screen.palette});
        };
        runShow(d, *state, hooks);
        rec.finish(platform.nowNanos());
        frames = rec.framesWritten();
    }
    GifFile f(path.string());
    ASSERT_NE(f.gif, nullptr);
    ASSERT_EQ(f.gif->ImageCount, frames);
    ASSERT_GT(frames, 300);
    ASSERT_NE(f.gif->SColorMap, nullptr);
    const auto colours = [](const ColorMapObject* map, std::size_t i) {
        return std::array<int, 3>{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
    };
    const auto sameColours = [&](const ColorMapObject* map, const Palette& palette) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(map->ColorCount) && i < 16; ++i)
            if (colours(map, i) != std::array<int, 3>{to8Bit(palette[i].r), to8Bit(palette[i].g), to8Bit(palette[i].b)})
                return false;
        return true;
    };
    std::array<std::uint8_t, kPixelCount> canvas{};
    Palette canvasColours{};
    std::int64_t centis = (handed.front().nanos + 5'000'000) / 10'000'000;
    int transparentFrames = 0, ownTables = 0;
    for (int k = 0; k < frames; ++k) {
        const SavedImage& image = f.gif->SavedImages[k];
        const GifImageDesc& desc = image.ImageDesc;
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(f.gif, k, &gcb);
        transparentFrames += gcb.TransparentColor != NO_TRANSPARENT_COLOR;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : f.gif->SColorMap;
        // The picture handed over last by the frame's start.
        const std::int64_t start = k == 0 ? handed.front().nanos : centis * 10'000'000;
        const auto last = std::upper_bound(handed.begin(), handed.end(), start,
                                           [](std::int64_t t, const Handed& h) { return t < h.nanos; });
        ASSERT_NE(last, handed.begin());
        const Handed& want = *(last - 1);
        if (desc.ColorMap != nullptr) {
            ++ownTables;
            EXPECT_FALSE(sameColours(f.gif->SColorMap, want.palette)) << "frame " << k << " carries the file's colours";
        } else {
            EXPECT_TRUE(sameColours(f.gif->SColorMap, want.palette)) << "frame " << k;
        }
        ASSERT_TRUE(sameColours(map, want.palette)) << "frame " << k;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int v = image.RasterBits[y * desc.Width + x];
                if (v == gcb.TransparentColor) continue;
                ASSERT_LT(v, map->ColorCount) << "frame " << k;
                canvas[static_cast<std::size_t>((desc.Top + y) * kScreenWidth + desc.Left + x)] = static_cast<std::uint8_t>(v);
            }
        canvasColours = want.palette;  // the colours checked above
        ASSERT_EQ(seenAs(canvas, canvasColours), want.seen) << "frame " << k << " at " << start << " ns";
        centis += gcb.DelayTime;
    }
    EXPECT_GT(transparentFrames, frames / 8);
    EXPECT_GT(ownTables, 0);
    EXPECT_LT(ownTables, frames);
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
    // The file is written in large pieces, so the first write may come at
    // any step: run the whole recording.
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
