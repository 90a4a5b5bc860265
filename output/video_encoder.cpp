/*
 * Joins a codec to the container file that takes its packets. The format's settings choose libvpx
 * or an FFmpeg encoder once, at construction; after that the caller fills a new picture and
 * encodes it at a later moment than the last, until finish closes the stream.
 */
#include "output/video_encoder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "output/video_codec.h"
#include "output/video_encodings.h"
#include "output/video_file.h"

namespace vt {

bool canEncode(const VideoFormat& format) {
    // VP9 comes from libvpx, which the video code links itself.
    return av_guess_format(format.muxer, nullptr, nullptr) != nullptr &&
           (encodingOf(format).vp9 || ffmpegHasEncoder(format.encoder));
}

VideoEncoder::VideoEncoder(const OutputTarget& target, const VideoFormat& format, int width, int height,
                           int framesPerSecond, const FileSystemCalls& calls)
    : file_(std::make_unique<VideoFile>(target, format.muxer, calls)) {
    const VideoEncoding encoding = encodingOf(format);
    layout_ = encoding.layout;
    colourBudget_ = encoding.colourBudget;
    codec_ = encoding.vp9 ? openVp9Codec(encoding, width, height, framesPerSecond, *file_)
                          : openFfmpegCodec(format, encoding, width, height, framesPerSecond, *file_);
}

VideoEncoder::~VideoEncoder() = default;  // the output file, never put in place, removes itself

PicturePlanes VideoEncoder::newPicture() { return codec_->newPicture(); }

void VideoEncoder::encodeFrame(std::int64_t at) {
    file_->frameAt(at);
    codec_->encode(at);
    ++frames_;
}

void VideoEncoder::finish(std::int64_t end) {
    if (finished_) return;
    // Set before the work, so a call after a failed finish returns quietly instead of flushing
    // again.
    finished_ = true;
    // Flushing can still send packets to the file, so it must come before the file is ended.
    codec_->flush();
    file_->finish(end);
}

}  // namespace vt
