#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
        rec.observe(s, 160 * kMs);  // frame 3: new colours, where attribute 4 is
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

    // Only the pixels whose colour changed, in a colour the file's table has
    // gained: the second frame's red stays where it was.
    const SavedImage& third = f.gif->SavedImages[2];
    EXPECT_EQ(third.ImageDesc.Left, 100);
    EXPECT_EQ(third.ImageDesc.Top, 50);
    EXPECT_EQ(third.ImageDesc.Width, 11);
    EXPECT_EQ(third.ImageDesc.Height, 11);
    const ColorMapObject* thirdMap = third.ImageDesc.ColorMap ? third.ImageDesc.ColorMap : f.gif->SColorMap;
    EXPECT_EQ(thirdMap->Colors[third.RasterBits[0]].Red, 255);
    EXPECT_EQ(f.gif->SColorMap->Colors[4].Red, 170);
    EXPECT_EQ(f.gif->SColorMap->Colors[1].Blue, 170);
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

// Draws frame k of a file over the canvas, in 8-bit colours; its graphic
// control block in gcb. Fails where an index is outside its colour table.
using Rgb8 = std::array<std::uint8_t, 3>;
::testing::AssertionResult drawFrame(const GifFile& f, int k, std::vector<Rgb8>& canvas, GraphicsControlBlock& gcb) {
    const SavedImage& image = f.gif->SavedImages[k];
    const GifImageDesc& desc = image.ImageDesc;
    gcb = GraphicsControlBlock{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(f.gif, k, &gcb);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : f.gif->SColorMap;
    for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x) {
            const int v = image.RasterBits[y * desc.Width + x];
            if (v == gcb.TransparentColor) continue;
            if (v >= map->ColorCount) return ::testing::AssertionFailure() << "index " << v << " outside the table";
            const GifColorType& c = map->Colors[v];
            canvas[static_cast<std::size_t>((desc.Top + y) * kScreenWidth + desc.Left + x)] = {c.Red, c.Green, c.Blue};
        }
    return ::testing::AssertionSuccess();
}

// A whole show, recorded and read back: every frame shows, from its start,
// the picture the display had been handed last by then, pixel for pixel in
// its colours. The file's colour table holds the colours of all its
// palettes, so that a frame carries its own only where that is smaller;
// unchanged pixels are transparent in many frames.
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
    // The shown picture in 8-bit colours, and its number as seenAs gives it.
    std::vector<Rgb8> canvas(kPixelCount, {0, 0, 0});
    const auto seen = [&] {
        std::uint64_t h = 1469598103934665603ull;
        for (const auto& rgb : canvas)
            for (const std::uint8_t v : rgb) h = (h ^ v) * 1099511628211ull;
        return h;
    };
    std::int64_t centis = (handed.front().nanos + 5'000'000) / 10'000'000;
    int transparentFrames = 0, ownTables = 0;
    for (int k = 0; k < frames; ++k) {
        const GifImageDesc& desc = f.gif->SavedImages[k].ImageDesc;
        GraphicsControlBlock gcb{};
        ASSERT_TRUE(drawFrame(f, k, canvas, gcb)) << "frame " << k;
        transparentFrames += gcb.TransparentColor != NO_TRANSPARENT_COLOR;
        if (desc.ColorMap != nullptr) {
            ++ownTables;
            EXPECT_LT(desc.ColorMap->ColorCount, f.gif->SColorMap->ColorCount) << "frame " << k;
        }
        // The picture handed over last by the frame's start.
        const std::int64_t start = k == 0 ? handed.front().nanos : centis * 10'000'000;
        const auto last = std::upper_bound(handed.begin(), handed.end(), start,
                                           [](std::int64_t t, const Handed& h) { return t < h.nanos; });
        ASSERT_NE(last, handed.begin());
        const Handed& want = *(last - 1);
        ASSERT_EQ(seen(), want.seen) << "frame " << k << " at " << start << " ns";
        centis += gcb.DelayTime;
    }
    EXPECT_GT(transparentFrames, frames / 8);
    int paletteChanges = 0;
    for (std::size_t i = 1; i < handed.size(); ++i) paletteChanges += handed[i].palette != handed[i - 1].palette;
    EXPECT_GE(paletteChanges, 3) << "the title's palette, the default again, the night's";
    EXPECT_GT(ownTables, 0) << "the night flight's few colours";
    EXPECT_LT(ownTables, frames);
}

// Palettes of more new colours than the file's table holds: every frame
// still shows its picture in its colours, those past the table's room in a
// table of the frame's own; a palette that keeps half its colours changes
// only the pixels of the other half.
TEST(GifRecorder, MorePalettesThanTheFileTableHoldsStillShowEveryColour) {
    const testing::TempFolder folder("vt-gif-test");
    const fs::path path = folder.path / "colours.gif";
    std::vector<Screen> handed;
    {
        GifRecorder rec(checkOutputPath(path), 25);
        Screen s;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)  // attributes 8-15 only in the bottom right quarter
                s.at(x, y) = static_cast<std::uint8_t>(y < 240 ? x / 80 : x >= 320 ? 8 + (x - 320) / 40 : 0);
        for (int k = 0; k < 10; ++k) {
            // Every second palette keeps the colours of attributes 0-7.
            for (int a = k % 2 == 1 ? 8 : 0; a < 16; ++a)
                s.palette[static_cast<std::size_t>(a)] = {static_cast<std::uint8_t>(k * 6), static_cast<std::uint8_t>(a * 4), 63};
            s.at(330 + k * 7, 300) = static_cast<std::uint8_t>(8 + k % 8);
            rec.observe(s, k * 40 * kMs);
            handed.push_back(s);
        }
        rec.finish(400 * kMs);
        EXPECT_EQ(rec.framesWritten(), 10);
    }
    GifFile f(path.string());
    ASSERT_NE(f.gif, nullptr);
    ASSERT_EQ(f.gif->ImageCount, 10);
    std::vector<Rgb8> canvas(kPixelCount);
    int ownTables = 0;
    for (int k = 0; k < 10; ++k) {
        const GifImageDesc& desc = f.gif->SavedImages[k].ImageDesc;
        ownTables += desc.ColorMap != nullptr;
        if (k % 2 == 1) {
            EXPECT_LE(desc.Width * desc.Height, kPixelCount / 4) << "frame " << k << ": half the colours stay";
        }
        GraphicsControlBlock gcb{};
        ASSERT_TRUE(drawFrame(f, k, canvas, gcb)) << "frame " << k;
        const Screen& want = handed[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < kPixelCount; ++i) {
            const Rgb6& c = want.palette[want.pixels[i] & 15];
            ASSERT_EQ(canvas[i], (Rgb8{to8Bit(c.r), to8Bit(c.g), to8Bit(c.b)}))
                << "frame " << k << ", pixel " << i;
        }
    }
    EXPECT_GT(ownTables, 0) << "the colours of the later palettes find no room in the file's table";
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
