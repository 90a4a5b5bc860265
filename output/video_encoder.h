#pragma once
// A video file being encoded: H.264 in MP4 or VP9 in WebM
// (output/video_encodings.cpp says how). Its frames lie on a grid of 1 /
// fps seconds, each shown until the next one's time: a picture held over
// many moments is one frame. Its index comes before its frames. The file is
// an OutputFile: it takes its name only when finished, and an encoder
// destroyed before that leaves nothing behind.
#include <cstdint>
#include <memory>
#include <string>

#include "output/file.h"
#include "output/video_maker.h"
#include "output/video_picture.h"

namespace vt {

// Whether the installed libraries have the format's container and encoder.
bool canEncode(const VideoFormat& format);

class VideoFile;
class VideoCodec;

class VideoEncoder {
public:
    // Starts the file. Throws OutputError when it cannot be made or the
    // libraries refuse the format.
    VideoEncoder(const OutputTarget& target, const VideoFormat& format, int width, int height, int framesPerSecond,
                 const FileSystemCalls& calls = systemFileCalls());
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The picture the next frame shows, to be filled in, laid out so.
    PicturePlanes newPicture();
    PictureLayout layout() const { return layout_; }
    // See VideoEncoding::colourBudget.
    int colourBudget() const { return colourBudget_; }
    // Encodes the picture as the frame shown from moment `at` (in frames of
    // the rate, later than the frame before). Throws OutputError.
    void encodeFrame(std::int64_t at);
    // Encodes what the encoder still holds, ends the last frame at moment
    // `end`, ends the file and puts it in place. Throws OutputError.
    void finish(std::int64_t end);

    std::int64_t framesEncoded() const { return frames_; }

private:
    std::unique_ptr<VideoFile> file_;
    std::unique_ptr<VideoCodec> codec_;
    std::int64_t frames_ = 0;
    PictureLayout layout_ = PictureLayout::Yuv420;
    int colourBudget_ = 0;
    bool finished_ = false;
};

}  // namespace vt
