#pragma once
// A video file read back through FFmpeg's libraries, frame by frame, as 8-bit
// RGB the way a player makes it: the colour conversion the file's own tags
// ask for.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace vt::testing {

struct DecodedFrame {
    double seconds = 0;  // its presentation time
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row-major, 3 bytes a pixel
    const std::uint8_t* at(int x, int y) const { return &rgb[static_cast<std::size_t>((y * width + x) * 3)]; }
};

class DecodedVideo {
public:
    explicit DecodedVideo(const std::string& path) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
            error = "cannot open";
            return;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0) {
            error = "no stream info";
            return;
        }
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) {
            error = "no video stream";
            return;
        }
        const AVStream* s = format_->streams[stream_];
        const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
        codec_ = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec_, s->codecpar);
        if (avcodec_open2(codec_, decoder, nullptr) < 0) {
            error = "cannot decode";
            return;
        }
        codecName = decoder->name;
        width = s->codecpar->width;
        height = s->codecpar->height;
        frameRate = av_q2d(s->avg_frame_rate);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~DecodedVideo() {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }
    DecodedVideo(const DecodedVideo&) = delete;
    DecodedVideo& operator=(const DecodedVideo&) = delete;

    bool ok() const { return error.empty(); }

    // The next frame in presentation order; false at the end.
    bool next(DecodedFrame& out) {
        if (!ok()) return false;
        for (;;) {
            const int got = avcodec_receive_frame(codec_, frame_);
            if (got == 0) {
                convert(out);
                return true;
            }
            if (got == AVERROR_EOF) return false;
            if (draining_) return false;
            const int read = av_read_frame(format_, packet_);
            if (read < 0) {
                avcodec_send_packet(codec_, nullptr);
                draining_ = true;
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

    std::string error;
    std::string codecName;
    int width = 0, height = 0;
    double frameRate = 0;
    // Of the last frame decoded.
    std::string pixelFormat, range, colourSpace;

private:
    void convert(DecodedFrame& out) {
        const AVStream* s = format_->streams[stream_];
        const std::int64_t pts = frame_->best_effort_timestamp;
        out.seconds = static_cast<double>(pts) * av_q2d(s->time_base);
        out.width = frame_->width;
        out.height = frame_->height;
        out.rgb.resize(static_cast<std::size_t>(out.width * out.height * 3));
        auto fmt = static_cast<AVPixelFormat>(frame_->format);
        pixelFormat = av_get_pix_fmt_name(fmt);
        // The same planes; the range is the frame's, given below.
        if (fmt == AV_PIX_FMT_YUVJ420P) fmt = AV_PIX_FMT_YUV420P;
        range = av_color_range_name(frame_->color_range);
        colourSpace = av_color_space_name(frame_->colorspace);
        scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, fmt, out.width, out.height,
                                       AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        const int space = frame_->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame_->colorspace;
        sws_setColorspaceDetails(scaler_, sws_getCoefficients(space), frame_->color_range == AVCOL_RANGE_JPEG,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* dst[1] = {out.rgb.data()};
        const int dstStride[1] = {out.width * 3};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    bool draining_ = false;
};

}  // namespace vt::testing
