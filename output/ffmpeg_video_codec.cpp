// H.264 through FFmpeg's libavcodec (libx264, libx264rgb).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <memory>

#include "output/video_codec.h"

namespace vt {

namespace {

// Frees what the libraries allocated, the way each is freed.
struct Free {
    // The libraries' functions take the address of a pointer and set it to null; here that is only
    // the deleter's own copy.
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// Sends one reused frame to the encoder again and again and writes the packets that come out to
// file_. The caller fills the planes from newPicture(), then calls encode(), and calls flush()
// once after the last picture. file_ is held by reference and must outlive the codec.
class FfmpegCodec final : public VideoCodec {
public:
    FfmpegCodec(const VideoFormat& format, const VideoEncoding& encoding, int width, int height, int framesPerSecond,
                VideoFile& file)
        : file_(file) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
        if (!encoder) file.fail(std::string("the installed FFmpeg libraries have no ") + format.encoder + " encoder");
        context_.reset(avcodec_alloc_context3(encoder));
        // The next line uses context_ without a further test, so check() must not return for a
        // negative code.
        if (!context_) file.check(AVERROR(ENOMEM), "the encoder");
        AVCodecContext& e = *context_;
        e.width = width;
        e.height = height;
        e.pix_fmt = encoding.pixelFormat;
        // One tick is one frame, so the pts given to encode() counts frames: at 60 frames a
        // second, pts 90 is shown at 1.5 seconds.
        e.time_base = {1, framesPerSecond};
        e.framerate = {framesPerSecond, 1};
        // Tagged in the stream and, from there, in the container.
        e.color_range = encoding.range;
        e.color_primaries = AVCOL_PRI_BT709;
        e.color_trc = encoding.transfer;
        e.colorspace = encoding.matrix;
        e.thread_count = encoding.threads;
        // Must be set before opening: it makes the encoder put its stream headers in the context's
        // extradata, from where they are copied into the parameters below.
        if (file.wantsGlobalHeader()) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = dictionaryOf(encoding.encoder);
        const int opened = avcodec_open2(context_.get(), encoder, &options);
        // avcodec_open2 leaves the options it did not recognise in the dictionary. It is freed
        // before the result is checked, so that a failed opening does not leak it.
        av_dict_free(&options);
        file.check(opened, "the encoder");

        const Owned<AVCodecParameters> parameters(avcodec_parameters_alloc());
        if (!parameters) file.check(AVERROR(ENOMEM), "the stream");
        file.check(avcodec_parameters_from_context(parameters.get(), context_.get()), "the stream");
        file.begin(*parameters, e.time_base, encoding.container);

        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) file.check(AVERROR(ENOMEM), "a frame");
        // av_frame_get_buffer reads format, width and height to size the planes, so they are set
        // first; its 0 lets the library choose the alignment.
        frame_->format = e.pix_fmt;
        frame_->width = width;
        frame_->height = height;
        frame_->color_range = e.color_range;
        frame_->color_primaries = e.color_primaries;
        frame_->color_trc = e.color_trc;
        frame_->colorspace = e.colorspace;
        file.check(av_frame_get_buffer(frame_.get(), 0), "a frame");
    }

    PicturePlanes newPicture() override {
        // The encoder may still hold the last picture; this one gets its own buffer then.
        file_.check(av_frame_make_writable(frame_.get()), "a frame");
        // The pointers are fetched on each call because making the frame writable may have moved
        // it to a new buffer. linesize is the step in bytes between rows and may be more than a
        // row's pixels need.
        return {{frame_->data[0], frame_->data[1], frame_->data[2]},
                {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]}};
    }

    void encode(std::int64_t pts) override {
        frame_->pts = pts;
        file_.check(avcodec_send_frame(context_.get(), frame_.get()), "a frame");
        writePackets();
    }

    void flush() override {
        // A null frame tells the encoder that no more input follows, so it gives out the frames it
        // held back; it takes no new frames after that.
        file_.check(avcodec_send_frame(context_.get(), nullptr), "the last frames");
        writePackets();
    }

private:
    // One frame in may give no packet, one or several. EAGAIN means the encoder wants more input,
    // and EOF that it is drained after flush(). Emptying it after each frame leaves it ready to
    // accept the next.
    void writePackets() {
        for (;;) {
            const int got = avcodec_receive_packet(context_.get(), packet_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            file_.check(got, "a frame");
            file_.write(*packet_);
            av_packet_unref(packet_.get());
        }
    }

    VideoFile& file_;
    Owned<AVCodecContext> context_;
    Owned<AVFrame> frame_;
    OwnedPacket packet_;
};

}  // namespace

bool ffmpegHasEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

std::unique_ptr<VideoCodec> openFfmpegCodec(const VideoFormat& format, const VideoEncoding& encoding, int width,
                                            int height, int framesPerSecond, VideoFile& file) {
    return std::make_unique<FfmpegCodec>(format, encoding, width, height, framesPerSecond, file);
}

}  // namespace vt
