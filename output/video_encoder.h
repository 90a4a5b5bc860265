#pragma once
// A video file being encoded through FFmpeg's libraries: H.264 in MP4 or VP9
// in WebM (output/video_encodings.cpp says how), at a constant frame rate,
// its index before its frames. The file is an OutputFile: it takes its name only when
// finished, and an encoder destroyed before that leaves nothing behind.
#include <cstdint>
#include <memory>
#include <string>

#include "output/file.h"
#include "output/video_maker.h"
#include "output/video_picture.h"

namespace vt {

// Whether the installed libraries have the format's container and encoder.
bool canEncode(const VideoFormat& format);

class VideoEncoder {
public:
    // Starts the file. Throws OutputError when it cannot be made or the
    // libraries refuse the format.
    VideoEncoder(const OutputTarget& target, const VideoFormat& format, int width, int height, int framesPerSecond,
                 const FileSystemCalls& calls = systemFileCalls());
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The picture the next frames show, to be filled in, laid out so.
    PicturePlanes newPicture();
    PictureLayout layout() const { return layout_; }
    // See VideoEncoding::colourBudget.
    int colourBudget() const { return colourBudget_; }
    // Encodes the current picture as the next frame. Throws OutputError.
    void encodeFrame();
    // Encodes what the encoder still holds, ends the file and puts it in
    // place. Throws OutputError.
    void finish();

    std::int64_t framesEncoded() const { return frames_; }

private:
    void check(int result, const char* what) const;
    void writePackets();

    struct Sink;
    struct Codec;
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<Codec> codec_;
    std::int64_t frames_ = 0;
    PictureLayout layout_ = PictureLayout::Yuv420;
    int colourBudget_ = 0;
    bool finished_ = false;
};

}  // namespace vt
