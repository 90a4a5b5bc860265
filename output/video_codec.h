#pragma once
// What turns a recording's pictures into its stream's packets, for a
// VideoFile: FFmpeg's H.264 encoders (libavcodec) or VP9 through libvpx
// itself, which can be told which blocks of a picture did not change.
#include <cstdint>
#include <memory>

#include "output/video_encodings.h"
#include "output/video_file.h"
#include "output/video_maker.h"
#include "output/video_picture.h"

namespace vt {

class VideoCodec {
public:
    virtual ~VideoCodec() = default;
    // The picture the next frame shows, to be filled in.
    virtual PicturePlanes newPicture() = 0;
    // Encodes the picture as the frame at `pts`, in frames of the rate the
    // codec was opened with; its packets go to the file. Throws OutputError.
    virtual void encode(std::int64_t pts) = 0;
    // Writes what the encoder still holds. Throws OutputError.
    virtual void flush() = 0;
};

// Each opens the encoder and begins the file's stream with it. Throw
// OutputError.
std::unique_ptr<VideoCodec> openFfmpegCodec(const VideoFormat& format, const VideoEncoding& encoding, int width,
                                            int height, int framesPerSecond, VideoFile& file);
std::unique_ptr<VideoCodec> openVp9Codec(const VideoEncoding& encoding, int width, int height, int framesPerSecond,
                                         VideoFile& file);

// Whether FFmpeg's libraries have the encoder.
bool ffmpegHasEncoder(const char* name);

}  // namespace vt
