#pragma once
// What each kind of video is, in FFmpeg's terms: its pictures, its colour
// signalling and its encoder's and container's settings.
extern "C" {
#include <libavutil/pixfmt.h>
}

#include <optional>
#include <vector>

#include "output/video_maker.h"
#include "output/video_picture.h"

namespace vt {

struct LibraryOption {
    const char* key;
    const char* value;
};

// VP9 as libvpx itself encodes it (output/vp9_video_codec.cpp).
struct Vp9Settings {
    int profile;          // 0 for 4:2:0, 1 for 4:4:4
    int speed;            // libvpx's cpu-used, in its realtime mode
    int tileColumnsLog2;  // columns a decoder may decode side by side
};

struct VideoEncoding {
    AVPixelFormat pixelFormat;
    PictureLayout layout;
    AVColorRange range;
    AVColorSpace matrix;
    AVColorTransferCharacteristic transfer;
    // For Y'CbCr: how many levels the browsers' conversion may be off
    // (output/video_colours.h).
    int colourBudget;
    // Threads of the encoder (output/video_encodings.cpp says why one).
    int threads;
    // Through libvpx, or else FFmpeg's encoder of the format with these options.
    std::optional<Vp9Settings> vp9;
    std::vector<LibraryOption> encoder;
    std::vector<LibraryOption> container;
};

VideoEncoding encodingOf(const VideoFormat& format);

}  // namespace vt
