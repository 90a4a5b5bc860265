#pragma once
// What each kind of video is, in FFmpeg's terms: its pictures, its colour
// signalling and its encoder's and container's settings.
extern "C" {
#include <libavutil/pixfmt.h>
}

#include <vector>

#include "output/video_maker.h"
#include "output/video_picture.h"

namespace vt {

struct LibraryOption {
    const char* key;
    const char* value;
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
    // Threads of the encoder: more make a show's file hardly sooner, and each
    // holds pictures of its own.
    int threads;
    std::vector<LibraryOption> encoder;
    std::vector<LibraryOption> container;
};

VideoEncoding encodingOf(const VideoFormat& format);

}  // namespace vt
