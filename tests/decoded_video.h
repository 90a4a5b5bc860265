#pragma once
// A video file read back through FFmpeg's libraries, frame by frame, as 8-bit
// RGB the way players make it: a limited-range Y'CbCr picture both as the
// browsers' software conversion shows it and as an exact conversion does
// (output/video_colours.h), each chroma sample on its 2 x 2 pixels; any
// other picture through libswscale, as its tags ask.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "output/video_colours.h"

namespace vt::testing {

struct DecodedFrame {
    double seconds = 0;  // its presentation time
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;       // row-major, 3 bytes a pixel: as the browsers show it
    std::vector<std::uint8_t> exactRgb;  // the same, converted exactly
    // With DecodedVideo::keepSamples, a limited-range picture's own samples:
    // Y' row by row, then Cb, then Cr, each plane without padding.
    std::vector<std::uint8_t> samples;
    const std::uint8_t* at(int x, int y) const { return &rgb[static_cast<std::size_t>((y * width + x) * 3)]; }
    const std::uint8_t* exactAt(int x, int y) const {
        return &exactRgb[static_cast<std::size_t>((y * width + x) * 3)];
    }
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
        const AVCodecParameters* p = s->codecpar;
        if (const char* name = avcodec_profile_name(p->codec_id, p->profile)) profile = name;
        level = p->level;
        if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format))) streamPixelFormat = name;
        streamTags = {av_color_range_name(p->color_range), av_color_primaries_name(p->color_primaries),
                      av_color_transfer_name(p->color_trc), av_color_space_name(p->color_space)};
        width = s->codecpar->width;
        height = s->codecpar->height;
        gridRate = av_q2d(s->r_frame_rate);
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
    // Whether frames keep their samples (DecodedFrame::samples).
    bool keepSamples = false;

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
    double gridRate = 0;   // the lowest rate whose moments every frame's time is at, as FFmpeg guesses it
    // As the container and the stream's headers give them.
    std::string profile, streamPixelFormat;
    int level = 0;
    struct Tags {
        std::string range, primaries, transfer, matrix;
        friend bool operator==(const Tags&, const Tags&) = default;
    };
    Tags streamTags;
    // Of the last frame decoded, as its own bitstream says.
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
        if (fmt == AV_PIX_FMT_YUV420P && frame_->color_range == AVCOL_RANGE_MPEG) {
            if (keepSamples) keepSamplesOf(out);
            convertLimitedRange(out);
            return;
        }
        scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, fmt, out.width, out.height,
                                       AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        const int space = frame_->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame_->colorspace;
        sws_setColorspaceDetails(scaler_, sws_getCoefficients(space), frame_->color_range == AVCOL_RANGE_JPEG,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* dst[1] = {out.rgb.data()};
        const int dstStride[1] = {out.width * 3};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
        out.exactRgb = out.rgb;
    }

    void keepSamplesOf(DecodedFrame& out) const {
        out.samples.clear();
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane == 0 ? out.width : out.width / 2, h = plane == 0 ? out.height : out.height / 2;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* row = frame_->data[plane] + y * frame_->linesize[plane];
                out.samples.insert(out.samples.end(), row, row + w);
            }
        }
    }

    void convertLimitedRange(DecodedFrame& out) {
        out.exactRgb.resize(out.rgb.size());
        for (int y = 0; y < out.height; ++y) {
            const std::uint8_t* luma = frame_->data[0] + y * frame_->linesize[0];
            const std::uint8_t* cb = frame_->data[1] + (y / 2) * frame_->linesize[1];
            const std::uint8_t* cr = frame_->data[2] + (y / 2) * frame_->linesize[2];
            for (int x = 0; x < out.width; ++x) {
                const YCbCr c{luma[x], cb[x / 2], cr[x / 2]};
                const std::size_t at = static_cast<std::size_t>((y * out.width + x) * 3);
                const Converted& both = converted(c);
                std::copy(both.browsers.begin(), both.browsers.end(), out.rgb.begin() + static_cast<std::ptrdiff_t>(at));
                std::copy(both.exact.begin(), both.exact.end(), out.exactRgb.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }

    // A picture has few distinct triples: each is converted once.
    struct Converted {
        std::uint32_t key = ~0u;
        std::array<std::uint8_t, 3> browsers{}, exact{};
    };
    const Converted& converted(YCbCr c) {
        const std::uint32_t key = (std::uint32_t{c.y} << 16) | (std::uint32_t{c.cb} << 8) | c.cr;
        Converted& slot = cache_[(key * 2654435761u) >> 20];
        if (slot.key != key) {
            const Rgb8 b = fixedPointBt709(c), e = exactBt709(c);
            slot = {key, {b.r, b.g, b.b}, {e.r, e.g, e.b}};
        }
        return slot;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::vector<Converted> cache_ = std::vector<Converted>(1u << 12);
    int stream_ = -1;
    bool draining_ = false;
};

// A recording's frames as a player shows them: each lies on the grid of
// 1 / fps seconds and lasts until the next, so a held picture is one frame.
class FramesByMoment {
public:
    FramesByMoment(DecodedVideo& video, int fps) : video_(video), fps_(fps) { fetch(); }

    // The frame shown at moment k (k / fps seconds): the last one at or
    // before it; null before the first. Moments are asked in order.
    const DecodedFrame* at(int k) {
        while (haveNext_ && nextMoment_ <= k) {
            std::swap(current_, next_);
            currentMoment_ = nextMoment_;
            fetch();
        }
        return currentMoment_ >= 0 ? &current_ : nullptr;
    }
    // Whether the frame shown at moment k begins there.
    bool beginsAt(int k) const { return currentMoment_ == k; }
    // Whether frames are left after the one last shown.
    bool more() const { return haveNext_; }
    // Every frame left read (their faults noted), the last one shown.
    void readAll() { at(std::numeric_limits<int>::max()); }

    int framesRead = 0;
    int lastMoment = -1;  // of the last frame read
    // Frames off the grid or not later than the one before.
    std::vector<std::string> faults;

private:
    void fetch() {
        haveNext_ = video_.next(next_);
        if (!haveNext_) return;
        ++framesRead;
        const double moments = next_.seconds * fps_;
        nextMoment_ = static_cast<int>(std::lround(moments));
        // Containers keep times in milliseconds at least.
        if (std::abs(moments - nextMoment_) > 0.0005 * fps_) {
            faults.push_back("frame " + std::to_string(framesRead - 1) + " at " + std::to_string(next_.seconds) +
                             " s is off the grid");
        }
        if (nextMoment_ <= lastMoment) {
            faults.push_back("frame " + std::to_string(framesRead - 1) + " is not later than the one before");
        }
        lastMoment = nextMoment_;
    }

    DecodedVideo& video_;
    int fps_;
    DecodedFrame current_, next_;
    int currentMoment_ = -1, nextMoment_ = -1;
    bool haveNext_ = false;
};

}  // namespace vt::testing
