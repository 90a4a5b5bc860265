// Video recordings decoded again: the frames at their times, every pixel
// within a few levels of the colour the show gave it, and the file as a
// probe of it sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "device/fatal.h"
#include "output/recorder.h"
#include "output/video_encoder.h"
#include "output/video_encodings.h"
#include "output/video_picture.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "show/show.h"
#include "tests/decoded_video.h"
#include "tests/video_container.h"
#include "tests/disk_listing.h"
#include "tests/full_disk.h"
#include "tests/run_program.h"
#include "tests/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::DecodedFrame;
using testing::DecodedVideo;

constexpr std::int64_t kMs = 1'000'000;

// H.264 High, the one lossy kind, keeps each sample within 1 of its value
// (output/video_encodings.cpp), which moves a colour by up to 3 more.
constexpr int kMp4Browsers = 6, kMp4Exact = 11;

struct Format {
    const char* name;
    const char* extension;
    bool lossless;
    const char* codec;  // the decoder FFmpeg picks for the file
    // What a probe says of it.
    const char* profile;
    int level;  // FFmpeg's number, 42 for 4.2; -99 where the stream names none
    const char* pixelFormat;
    DecodedVideo::Tags tags;                // range, primaries, transfer, matrix
    testing::ContainerColour containerTags;  // the same, as the container has them
    const char* index;                       // what comes before the frames
    // The most a channel may be off, in 8-bit levels, as the browsers
    // convert it and as an exact conversion does, in pictures of the show
    // and of single-pixel detail in all 16 colours.
    int browsers, exact;
};
const Format kFormats[] = {
    {"mp4", ".mp4", false, "h264", "High", 42, "yuv420p", {"tv", "bt709", "bt709", "bt709"}, {1, 1, 1, false}, "moov",
     kMp4Browsers, kMp4Exact},
    {"webm", ".webm", false, "vp9", "Profile 0", -99, "yuv420p", {"tv", "bt709", "bt709", "bt709"}, {1, 1, 1, false},
     "Cues", 3, 5},
    {"lossless_mp4", ".mp4", true, "h264", "High 4:4:4 Predictive", 42, "gbrp",
     {"pc", "bt709", "iec61966-2-1", "gbr"}, {1, 13, 0, true}, "moov", 0, 0},
    {"lossless_webm", ".webm", true, "vp9", "Profile 1", -99, "gbrp", {"pc", "bt709", "iec61966-2-1", "gbr"},
     {1, 13, 0, true}, "Cues", 0, 0},
};

std::string formatName(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

// A picture: the pixels and palette a frame must show.
struct Picture {
    std::array<std::uint8_t, kPixelCount> pixels{};
    Palette palette = defaultPalette();
};

Picture pictureOf(const Screen& s) { return {s.pixels, s.palette}; }

// The largest difference of any channel of any pixel between the frame (as
// the browsers show it, or as an exact conversion does) and the picture
// drawn at `scale`, and where it is.
struct Difference {
    int most = 0;
    int x = 0, y = 0;
};
Difference difference(const DecodedFrame& f, const Picture& p, int scale, bool exact = false) {
    // Plain arithmetic on raw pointers: this runs over every pixel of every
    // frame, unoptimised in the sanitizer build.
    std::uint8_t rgb[16][3];
    for (std::size_t i = 0; i < 16; ++i) {
        rgb[i][0] = to8Bit(p.palette[i].r);
        rgb[i][1] = to8Bit(p.palette[i].g);
        rgb[i][2] = to8Bit(p.palette[i].b);
    }
    Difference d;
    const std::uint8_t* got = exact ? f.exactRgb.data() : f.rgb.data();
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = p.pixels.data() + (y / scale) * kScreenWidth;
        for (int x = 0; x < f.width; ++x, got += 3) {
            const std::uint8_t* want = rgb[row[x / scale] & 15];
            for (int c = 0; c < 3; ++c) {
                const int e = got[c] > want[c] ? got[c] - want[c] : want[c] - got[c];
                if (e > d.most) d = {e, x, y};
            }
        }
    }
    return d;
}

// Every one of the 16 colours beside every other at single-pixel detail, in
// rows that shift so that no two neighbours, across or down, are alike.
void paintAllColours(Screen& s, int shift) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            s.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3 + shift) & 15);
    ++s.changes;
}

class VideoRecorderTest : public ::testing::TestWithParam<Format> {
protected:
    fs::path file(const std::string& stem) const { return folder.path / (stem + GetParam().extension); }
    testing::TempFolder folder{"vt-video-test"};
};

// Pictures handed over at chosen times: moment k shows the last one handed
// over at or before k / fps, a frame begins only where the picture changes
// (and once more at the last moment), the last lasts to the end, and colours
// are within the format's bounds.
TEST_P(VideoRecorderTest, EachFrameShowsThePictureOfItsTime) {
    const fs::path path = file("pictures");
    Screen s;
    std::vector<Picture> shown;  // by the time they are handed over
    struct Handover {
        std::int64_t nanos;
        int picture;
    };
    std::vector<Handover> handovers;
    const auto handOver = [&](Recorder& rec, std::int64_t nanos) {
        rec.observe(s, nanos);
        shown.push_back(pictureOf(s));
        handovers.push_back({nanos, static_cast<int>(shown.size()) - 1});
    };
    constexpr int kFps = 30;
    constexpr std::int64_t kEnd = 1000 * kMs;
    {
        auto rec = openRecorder(checkOutputPath(path), {kFps, 2, GetParam().lossless});
        handOver(*rec, 0);  // black
        paintAllColours(s, 0);
        handOver(*rec, 10 * kMs);  // frame 1, at 33.3 ms
        paintAllColours(s, 5);
        handOver(*rec, 100 * kMs);  // exactly at frame 3
        paintAllColours(s, 9);
        handOver(*rec, 100 * kMs);  // the same moment, handed over later: frame 3 shows this one
        s.palette[1] = {63, 0, 21};
        s.palette[14] = {0, 0, 0};
        ++s.changes;
        handOver(*rec, 400 * kMs);  // new colours; held to the end
        rec->finish(kEnd);
        // Moments 0, 1, 3 and 12, and the last picture again at the last one.
        EXPECT_EQ(rec->framesWritten(), 5);
    }
    EXPECT_EQ(testing::listing(folder.path), std::vector<std::string>{path.filename().string() + ": " +
                                                                      (GetParam().extension[1] == 'm' ? "MP4" : "WebM")});
    DecodedVideo video(path.string());
    ASSERT_TRUE(video.ok()) << video.error;
    EXPECT_EQ(video.codecName, GetParam().codec);
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 960);
    testing::FramesByMoment frames(video, kFps);
    std::vector<int> begins;
    for (int k = 0; k < kFps; ++k) {
        const DecodedFrame* f = frames.at(k);
        ASSERT_NE(f, nullptr) << "nothing shown at moment " << k;
        if (frames.beginsAt(k)) begins.push_back(k);
        // The last picture handed over at or before the moment.
        const std::int64_t at = k * 1'000'000'000LL / kFps;
        int want = 0;
        for (const Handover& h : handovers)
            if (h.nanos <= at) want = h.picture;
        for (const bool exact : {false, true}) {
            const Difference d = difference(*f, shown[static_cast<std::size_t>(want)], 2, exact);
            EXPECT_LE(d.most, exact ? GetParam().exact : GetParam().browsers)
                << (exact ? "exactly converted, " : "as the browsers show it, ") << "moment " << k << " (picture " << want
                << ") at " << d.x << ", " << d.y;
        }
    }
    EXPECT_FALSE(frames.more()) << "frames after the end";
    EXPECT_EQ(frames.faults, std::vector<std::string>{});
    EXPECT_EQ(begins, (std::vector<int>{0, 1, 3, 12, kFps - 1}));
    // As the stream's own headers say.
    EXPECT_EQ(video.pixelFormat, GetParam().pixelFormat);
    EXPECT_EQ(video.range, GetParam().tags.range);
    EXPECT_EQ(video.colourSpace, GetParam().tags.matrix);
}

// The kinds coded losslessly give back every sample as it was given, also
// where a few pixels change and the encoder codes only the blocks around
// them: one show pixel at a time on either side of a block's edge, at the
// corners, one changed back, a colour of the palette, one whose Y' stays
// (only Cb and Cr change), pictures held between.
class LosslessCodingTest : public VideoRecorderTest {};

TEST_P(LosslessCodingTest, SmallChangesComeBackExactly) {
    const fs::path path = file("small-changes");
    constexpr int kFps = 30, kScale = 2;
    const int budget = encodingOf({"VP9 in WebM", "webm", "libvpx-vp9", false}).colourBudget;
    // The grey of colour 7 and another with its Y' and other chroma.
    constexpr Rgb6 kSameLuma{36, 44, 39};
    const YCbCr grey = limitedRangeColour({170, 170, 170}, budget);
    const YCbCr same = limitedRangeColour({to8Bit(36), to8Bit(44), to8Bit(39)}, budget);
    ASSERT_EQ(grey.y, same.y);
    ASSERT_NE(grey.cb, same.cb);
    Screen s;
    ASSERT_EQ(s.palette[7], (Rgb6{42, 42, 42}));
    paintAllColours(s, 0);
    const std::uint8_t firstCorner = s.at(0, 0);
    const auto change = [&](int x, int y) {
        s.at(x, y) = static_cast<std::uint8_t>((s.at(x, y) + 1) & 15);
        ++s.changes;
    };
    const std::vector<std::function<void()>> steps = {
        [] {},  // the picture to begin with
        [&] { change(0, 0); },
        [] {},               // held
        [&] { change(7, 0); },  // the last show pixel of a 16-sample block
        [&] { change(8, 9); },  // the first of the next, a row down
        [&] { change(639, 479); },
        [&] {
            s.at(0, 0) = firstCorner;  // as it was two frames before
            ++s.changes;
        },
        [&] {
            s.palette[s.at(320, 240)] = {63, 63, 0};
            ++s.changes;
        },
        [] {},
        [&] {
            change(320, 241);
            change(100, 400);
        },
        [&] {
            // A colour found in a few small areas only.
            for (int y = 0; y < kScreenHeight; ++y)
                for (int x = 0; x < kScreenWidth; ++x)
                    if (s.at(x, y) == 7) s.at(x, y) = 6;
            for (const auto& [x, y] : {std::pair{0, 0}, {9, 17}, {639, 479}}) s.at(x, y) = 7;
            ++s.changes;
        },
        [&] {
            s.palette[7] = kSameLuma;
            ++s.changes;
        },
    };
    std::vector<Picture> pictures;  // by moment
    {
        auto rec = openRecorder(checkOutputPath(path), {kFps, kScale, GetParam().lossless});
        for (std::size_t k = 0; k < steps.size(); ++k) {
            steps[k]();
            rec->observe(s, static_cast<std::int64_t>(k) * 1'000'000'000 / kFps);
            pictures.push_back(pictureOf(s));
        }
        rec->finish(static_cast<std::int64_t>(steps.size()) * 1'000'000'000 / kFps);
    }
    DecodedVideo video(path.string());
    ASSERT_TRUE(video.ok()) << video.error;
    video.keepSamples = true;
    const bool yuv = GetParam().pixelFormat == std::string("yuv420p");
    VideoColours colours(budget);
    constexpr int kW = kScreenWidth * kScale, kH = kScreenHeight * kScale;
    std::vector<std::uint8_t> want(static_cast<std::size_t>(kW * kH * 3 / 2));
    testing::FramesByMoment frames(video, kFps);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const DecodedFrame* f = frames.at(static_cast<int>(k));
        ASSERT_NE(f, nullptr) << "moment " << k;
        const Picture& p = pictures[k];
        if (!yuv) {
            const Difference d = difference(*f, p, kScale, true);
            EXPECT_EQ(d.most, 0) << "moment " << k << " at " << d.x << ", " << d.y;
            continue;
        }
        std::uint8_t* const planes[3] = {want.data(), want.data() + kW * kH, want.data() + kW * kH * 5 / 4};
        fillVideoPicture(p.pixels, p.palette, colours.of(p.palette), kScale, PictureLayout::Yuv420,
                         {{planes[0], planes[1], planes[2]}, {kW, kW / 2, kW / 2}});
        ASSERT_EQ(f->samples.size(), want.size());
        const auto [got, expected] = std::mismatch(f->samples.begin(), f->samples.end(), want.begin());
        const auto at = got - f->samples.begin();
        const auto plane = at < kW * kH ? 0 : 1 + (at - kW * kH) / (kW * kH / 4);
        EXPECT_TRUE(got == f->samples.end()) << "moment " << k << ": sample " << at << " (plane " << plane << ") is "
                                             << int{*got} << ", given " << int{*expected};
    }
    EXPECT_FALSE(frames.more());
    EXPECT_EQ(frames.faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessCodingTest, ::testing::Values(kFormats[1], kFormats[2], kFormats[3]),
                         formatName);

// What a player learns of the file before its first frame: the profile and
// level, the pictures' format, their colour tags in the stream and in the
// container, and an index that comes before the frames.
TEST_P(VideoRecorderTest, TheFileSaysWhatItIsBeforeItsFrames) {
    const fs::path path = file("probed");
    {
        auto rec = openRecorder(checkOutputPath(path), {60, 2, GetParam().lossless});
        Screen s;
        for (int frame = 0; frame < 20; ++frame) {
            paintAllColours(s, frame);
            rec->observe(s, frame * 50 * kMs);
        }
        rec->finish(1000 * kMs);
    }
    DecodedVideo video(path.string());
    ASSERT_TRUE(video.ok()) << video.error;
    EXPECT_EQ(video.codecName, GetParam().codec);
    EXPECT_EQ(video.profile, GetParam().profile);
    EXPECT_EQ(video.level, GetParam().level);
    EXPECT_EQ(video.streamPixelFormat, GetParam().pixelFormat);
    EXPECT_EQ(video.streamTags, GetParam().tags);

    const std::string bytes = testing::readWholeFile(path);
    const testing::ContainerLayout layout = testing::containerLayout({bytes.begin(), bytes.end()});
    ASSERT_TRUE(layout.colour.has_value()) << "no colour tags in the container";
    EXPECT_EQ(*layout.colour, GetParam().containerTags);
    const std::string frames = GetParam().extension[1] == 'm' ? "mdat" : "Cluster";
    const auto index = std::find(layout.parts.begin(), layout.parts.end(), GetParam().index);
    const auto first = std::find(layout.parts.begin(), layout.parts.end(), frames);
    ASSERT_NE(first, layout.parts.end());
    EXPECT_LT(index, first) << "the index (" << GetParam().index << ") after the frames (" << frames << ")";
}

// A show run on the headless platform, every picture handed to `observe`.
// Returns the show time at which the run ended.
std::int64_t runShow(double seed, const std::string& keys, std::int64_t untilNanos,
                     const std::function<void(const Screen&, std::int64_t)>& observe) {
    HeadlessPlatform::Options options;
    options.untilNanos = untilNanos;
    HeadlessPlatform platform(options);
    platform.addKeys(parseKeyEntries(keys));
    platform.frameObserver = observe;
    auto device = std::make_unique<Device>(platform);
    auto state = std::make_unique<ShowState>();
    ShowHooks hooks;
    hooks.seed = seed;
    try {
        vt::runShow(*device, *state, hooks);
    } catch (const ProgramEnd&) {
    }
    return platform.nowNanos();
}

// A short scripted show: the title's busy waits, the credits page held for
// half a second, the tunnel's frames, the zoom, the pause and the flight.
TEST_P(VideoRecorderTest, AShowIsRecordedFrameByFrameAtItsShowTimes) {
    const char* keys = "0.5:? 1:x 1.5:a";
    const std::int64_t until = 2500 * kMs;
    constexpr int kFps = 60;
    const fs::path path = file("show");
    // The first run records, and notes when each picture came and what it
    // looked like.
    std::vector<std::int64_t> times;
    std::vector<std::size_t> looks;
    std::unique_ptr<Recorder> rec = openRecorder(checkOutputPath(path), {kFps, 2, GetParam().lossless});
    const std::int64_t end = runShow(1, keys, until, [&](const Screen& s, std::int64_t t) {
        rec->observe(s, t);
        times.push_back(t);
        const std::string_view pixels(reinterpret_cast<const char*>(s.pixels.data()), s.pixels.size());
        const std::string_view colours(reinterpret_cast<const char*>(s.palette.data()), sizeof s.palette);
        looks.push_back(std::hash<std::string_view>{}(pixels) ^ (std::hash<std::string_view>{}(colours) * 31));
    });
    rec->finish(end);
    const int moments = static_cast<int>((end * kFps + 999'999'999) / 1'000'000'000);

    // Moment k shows picture number last[k]: the last handed over at or
    // before k / fps. A frame begins where that looks other than before, and
    // at the last moment.
    std::vector<std::size_t> last;
    int frames = 0;
    for (int k = 0; k < moments; ++k) {
        const auto after = std::upper_bound(times.begin(), times.end(), k * 1'000'000'000LL / kFps);
        ASSERT_NE(after, times.begin());
        last.push_back(static_cast<std::size_t>(after - times.begin()) - 1);
        const std::size_t at = static_cast<std::size_t>(k);
        if (k == 0 || k == moments - 1 || looks[last[at]] != looks[last[at - 1]]) ++frames;
    }
    EXPECT_EQ(rec->framesWritten(), frames);
    EXPECT_LT(frames, moments * 3 / 4) << "the pauses and the held credits page are single frames";
    rec.reset();
    // The same show again, each picture compared with the frames that show it.
    DecodedVideo video(path.string());
    ASSERT_TRUE(video.ok()) << video.error;
    testing::FramesByMoment shown(video, kFps);
    std::size_t picture = 0;
    int k = 0, worst = 0;
    runShow(1, keys, until, [&](const Screen& s, std::int64_t) {
        for (; k < moments && last[static_cast<std::size_t>(k)] == picture; ++k) {
            const DecodedFrame* f = shown.at(k);
            ASSERT_NE(f, nullptr) << "nothing shown at moment " << k << " of " << moments;
            // A frame shown before is as near as it was then.
            if (!shown.beginsAt(k)) continue;
            for (const bool exact : {false, true}) {
                const Difference d = difference(*f, pictureOf(s), 2, exact);
                if (!exact) worst = std::max(worst, d.most);
                EXPECT_LE(d.most, exact ? GetParam().exact : GetParam().browsers)
                    << (exact ? "exactly converted, " : "as the browsers show it, ") << "moment " << k << " at " << d.x
                    << ", " << d.y;
            }
        }
        ++picture;
    });
    EXPECT_EQ(k, moments);
    EXPECT_FALSE(shown.more()) << "more frames than the show had";
    EXPECT_EQ(shown.framesRead, frames);
    EXPECT_EQ(shown.lastMoment, moments - 1) << "the last picture is held to the end";
    EXPECT_EQ(shown.faults, std::vector<std::string>{});
    RecordProperty("worst", worst);
}

// A disk that fills up, at the first bytes or at the last: one line naming
// the file and the reason, and nothing left.
TEST_P(VideoRecorderTest, AFullDiskIsReportedWithTheFileAndTheReason) {
    const fs::path path = file("full");
    const FileSystemCalls full = testing::fullDiskCalls();
    std::string message;
    try {
        auto rec = openRecorder(checkOutputPath(path), {60, 1}, full);
        Screen s;
        for (int frame = 0; frame < 10; ++frame) {
            paintAllColours(s, frame);
            rec->observe(s, frame * 20 * kMs);
        }
        rec->finish(300 * kMs);
    } catch (const OutputError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "cannot write '" + path.string() + "': No space left on device");
    EXPECT_TRUE(testing::listing(folder.path).empty());
}

TEST_P(VideoRecorderTest, AnAbandonedRecordingLeavesNothing) {
    const fs::path missing = folder.path / "no-such-folder" / ("x" + std::string(GetParam().extension));
    EXPECT_THROW(openRecorder(OutputTarget{missing, missing, missing}, {}), OutputError);
    {
        auto rec = openRecorder(checkOutputPath(file("abandoned")), {});
        Screen s;
        paintAllColours(s, 0);
        rec->observe(s, 0);
        rec->observe(s, 500 * kMs);
        EXPECT_EQ(testing::listing(folder.path).size(), 1u) << "the recording is written to a temporary file as it goes";
    }
    EXPECT_TRUE(testing::listing(folder.path).empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoRecorderTest, ::testing::ValuesIn(kFormats), formatName);

// The kind of recording is the name's ending, in any case; anything else is
// refused before a file is made.
TEST(RecordingFormat, TheNameSaysTheKind) {
    struct Case {
        const char* name;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"show.gif", true},  {"show.GIF", true},   {"show.mp4", true},       {"dir.d/show.Mp4", true},
        {"show.webm", true}, {"show.avi", false},  {"show", false},          {"show.mp4.part", false},
        {".webm", false},    {"show.png", false},  {"show.webm.", false},    {"show.mkv", false},
    };
    for (const Case& c : cases) {
        if (c.taken) {
            EXPECT_NO_THROW(checkRecordingFormat(c.name)) << c.name;
            continue;
        }
        try {
            checkRecordingFormat(c.name);
            ADD_FAILURE() << c.name << " is taken";
        } catch (const OutputRefused& e) {
            EXPECT_EQ(std::string(e.what()), "cannot record to '" + std::string(c.name) +
                                                 "': the name must end in .gif, .mp4 or .webm to say the kind of recording");
        }
    }
}

TEST(RecordingFormat, OnlyWhatTheLibrariesHaveCanBeEncoded) {
    EXPECT_TRUE(canEncode({"H.264 in MP4", "mp4", "libx264", false}));
    EXPECT_TRUE(canEncode({"lossless H.264 in MP4", "mp4", "libx264rgb", true}));
    EXPECT_TRUE(canEncode({"VP9 in WebM", "webm", "libvpx-vp9", false}));
    EXPECT_FALSE(canEncode({"nothing in MP4", "mp4", "no-such-encoder", false}));
    EXPECT_FALSE(canEncode({"H.264 in nothing", "no-such-container", "libx264", false}));
}

}  // namespace
}  // namespace vt
