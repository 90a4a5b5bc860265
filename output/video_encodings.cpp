#include "output/video_encodings.h"

#include <string_view>

namespace vt {

namespace {

// The index (MP4's moov, WebM's cues) before the frames, so that a player
// can start before it has the whole file.
const std::vector<LibraryOption> kMp4FastStart = {{"movflags", "+faststart"}};
const std::vector<LibraryOption> kWebmCuesFirst = {{"cues_to_front", "1"}};

// One thread each: a held picture is one frame, so the encoders have about
// half the show's moments to encode, and a second thread costs a third more
// processor time (more on a busy machine) for a file the same size. The
// window's recording shares the machine with the show.
constexpr int kThreads = 1;

// Lossless VP9 in libvpx's realtime mode at speed 5: the faster speeds
// make the files 1.2 to 2.5 times the size and save no time (the unchanged
// blocks are skipped already, output/vp9_video_codec.cpp). Four tile
// columns, which a browser may decode side by side.
constexpr Vp9Settings kVp9Lossless4x0{0, 5, 2};
constexpr Vp9Settings kVp9Lossless4x4{1, 5, 2};

// The videos to share and for the web: 4:2:0 in limited range, BT.709
// tagged, within `colourBudget` levels in the browsers (output/video_colours.h).
VideoEncoding limitedBt709(int colourBudget) {
    return {AV_PIX_FMT_YUV420P, PictureLayout::Yuv420, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709, AVCOL_TRC_BT709,
            colourBudget, kThreads, std::nullopt, {}, {}};
}

// To share: H.264 High 4:2:0, which every phone and browser decodes, at
// level 4.2 (1280 x 960 at 60 frames a second). High allows no lossless
// coding; the smallest quantiser (1, on every kind of frame) with plain
// rounding and no coefficients dropped keeps each sample within 1 of its
// value. A sample 1 off moves a browser's colour by up to 3, so the colours
// keep the browsers' conversion within 1 level, which puts the exact one up
// to 8 off for the blue. The show's moves are whole pixels: whole-pixel
// motion search and no partitions cost nothing in size. No B-frames: an MP4
// keeps a frame's duration as the step to the next frame's decoding time,
// and with frames reordered a held picture would last one moment for the
// players that go by it (Chromium).
VideoEncoding h264High() {
    VideoEncoding e = limitedBt709(1);
    e.encoder = {{"profile", "high"},
                 {"level", "4.2"},
                 {"preset", "superfast"},
                 {"qp", "1"},
                 {"bf", "0"},
                 {"x264-params",
                  "ipratio=1:pbratio=1:deadzone-inter=0:deadzone-intra=0:no-dct-decimate=1:partitions=none:subme=0"}};
    e.container = kMp4FastStart;
    return e;
}

// For the web: VP9 profile 0, 4:2:0, lossless, so that its samples are the
// ones chosen and the browsers show every colour within 3 levels.
VideoEncoding vp9() {
    VideoEncoding e = limitedBt709(3);
    e.vp9 = kVp9Lossless4x0;
    e.container = kWebmCuesFirst;
    return e;
}

// Exact, for archives: the palette's RGB itself, losslessly, in H.264 High
// 4:4:4 Predictive or VP9 profile 1, which fewer players decode.
VideoEncoding losslessRgb(bool h264) {
    return {h264 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_GBRP,
            h264 ? PictureLayout::PackedBgr0 : PictureLayout::PlanarGbr,
            AVCOL_RANGE_JPEG,
            AVCOL_SPC_RGB,
            AVCOL_TRC_IEC61966_2_1,  // the palette's colours are sRGB
            0,
            kThreads,
            h264 ? std::nullopt : std::optional<Vp9Settings>(kVp9Lossless4x4),
            h264 ? std::vector<LibraryOption>{{"preset", "superfast"}, {"qp", "0"}, {"bf", "0"}} : std::vector<LibraryOption>{},
            h264 ? kMp4FastStart : kWebmCuesFirst};
}

}  // namespace

VideoEncoding encodingOf(const VideoFormat& format) {
    const bool h264 = std::string_view(format.muxer) == "mp4";
    if (format.lossless) return losslessRgb(h264);
    return h264 ? h264High() : vp9();
}

}  // namespace vt
