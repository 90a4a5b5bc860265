#include "output/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <cstdint>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "output/video_encodings.h"

namespace vt {

namespace {

AVDictionary* dictionaryOf(const std::vector<LibraryOption>& options) {
    AVDictionary* d = nullptr;
    for (const LibraryOption& o : options) av_dict_set(&d, o.key, o.value, 0);
    return d;
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

bool canEncode(const VideoFormat& format) {
    return av_guess_format(format.muxer, nullptr, nullptr) != nullptr &&
           avcodec_find_encoder_by_name(format.encoder) != nullptr;
}

// Where the libraries' bytes go, and the first error in writing them: the
// output file must not throw through C code.
struct VideoEncoder::Sink {
    Sink(const OutputTarget& target, const FileSystemCalls& calls) : file(target, calls) {}
    OutputFile file;
    std::string error;

    // A second look at the file, from the start: the containers' second pass
    // that moves the index before the frames reads what was written through
    // it while it writes the frames again further on.
    struct Reader {
        Sink* sink;
        std::int64_t at = 0;
    };
    static int openReader(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**);
    static int closeReader(AVFormatContext*, AVIOContext* pb);

    template <class Call>
    auto guarded(Call call, decltype(call()) failed) noexcept {
        try {
            return call();
        } catch (const std::exception& e) {
            if (error.empty()) error = e.what();
            return failed;
        }
    }
};

int VideoEncoder::Sink::openReader(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    if (flags != AVIO_FLAG_READ) return AVERROR(ENOSYS);  // the one file is all there is to write
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    auto* reader = new (std::nothrow) Reader{static_cast<Sink*>(s->opaque)};
    const auto readIn = [](void* opaque, std::uint8_t* bytes, int size) -> int {
        auto* r = static_cast<Reader*>(opaque);
        return r->sink->guarded(
            [&] {
                const std::size_t got = r->sink->file.readAt(r->at, {bytes, static_cast<std::size_t>(size)});
                r->at += static_cast<std::int64_t>(got);
                return got == 0 ? AVERROR_EOF : static_cast<int>(got);
            },
            AVERROR(EIO));
    };
    const auto seekTo = [](void* opaque, std::int64_t offset, int whence) -> std::int64_t {
        auto* r = static_cast<Reader*>(opaque);
        return r->sink->guarded(
            [&]() -> std::int64_t {
                const std::int64_t size = r->sink->file.size();
                switch (whence & ~AVSEEK_FORCE) {
                    case AVSEEK_SIZE: return size;
                    case SEEK_SET: return r->at = offset;
                    case SEEK_CUR: return r->at += offset;
                    case SEEK_END: return r->at = size + offset;
                    default: return AVERROR(EINVAL);
                }
            },
            std::int64_t{AVERROR(EIO)});
    };
    *pb = buffer && reader ? avio_alloc_context(buffer, kBufferBytes, 0, reader, readIn, nullptr, seekTo) : nullptr;
    if (*pb) return 0;
    av_free(buffer);
    delete reader;
    return AVERROR(ENOMEM);
}

int VideoEncoder::Sink::closeReader(AVFormatContext*, AVIOContext* pb) {
    delete static_cast<Reader*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return 0;
}

struct VideoEncoder::Codec {
    ~Codec() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        if (format) format->pb = nullptr;
        avformat_free_context(format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
};

VideoEncoder::VideoEncoder(const OutputTarget& target, const VideoFormat& format, int width, int height,
                           int framesPerSecond, const FileSystemCalls& calls)
    : sink_(std::make_unique<Sink>(target, calls)), codec_(std::make_unique<Codec>()) {
    // Our messages say what went wrong; the libraries' own would be more lines.
    av_log_set_level(AV_LOG_QUIET);
    Codec& c = *codec_;
    const VideoEncoding encoding = encodingOf(format);
    layout_ = encoding.layout;
    colourBudget_ = encoding.colourBudget;
    const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
    const AVOutputFormat* container = av_guess_format(format.muxer, nullptr, nullptr);
    if (!encoder || !container) {
        throw OutputError(cannotWrite(target.given, std::string("the installed FFmpeg libraries cannot make ") + format.name));
    }
    check(avformat_alloc_output_context2(&c.format, container, nullptr, nullptr), "the container");
    // The same show gives the same file, byte for byte: no random segment
    // identifier, no library version.
    c.format->flags |= AVFMT_FLAG_BITEXACT;

    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // The buffer's type differs between FFmpeg versions; a generic lambda fits both.
    const auto writeOut = [](void* opaque, auto* bytes, int size) -> int {
        auto* sink = static_cast<Sink*>(opaque);
        return sink->guarded(
            [&] {
                sink->file.write({reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size)});
                return size;
            },
            AVERROR(EIO));
    };
    const auto seekTo = [](void* opaque, std::int64_t offset, int whence) -> std::int64_t {
        auto* sink = static_cast<Sink*>(opaque);
        return sink->guarded(
            [&]() -> std::int64_t {
                whence &= ~AVSEEK_FORCE;
                if (whence == AVSEEK_SIZE) return sink->file.size();
                return sink->file.seek(offset, whence);
            },
            std::int64_t{AVERROR(EIO)});
    };
    c.io = avio_alloc_context(buffer, kBufferBytes, 1, sink_.get(), nullptr, writeOut, seekTo);
    if (!c.io) {
        av_free(buffer);
        check(AVERROR(ENOMEM), "the output");
    }
    c.format->pb = c.io;
    c.format->opaque = sink_.get();
    c.format->io_open = Sink::openReader;
    c.format->io_close2 = Sink::closeReader;

    c.context = avcodec_alloc_context3(encoder);
    if (!c.context) check(AVERROR(ENOMEM), "the encoder");
    AVCodecContext& e = *c.context;
    e.width = width;
    e.height = height;
    e.pix_fmt = encoding.pixelFormat;
    e.time_base = {1, framesPerSecond};
    e.framerate = {framesPerSecond, 1};
    // Tagged in the stream and, from there, in the container.
    e.color_range = encoding.range;
    e.color_primaries = AVCOL_PRI_BT709;
    e.color_trc = encoding.transfer;
    e.colorspace = encoding.matrix;
    e.thread_count = encoding.threads;
    if (container->flags & AVFMT_GLOBALHEADER) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = dictionaryOf(encoding.encoder);
    const int opened = avcodec_open2(c.context, encoder, &options);
    av_dict_free(&options);
    check(opened, "the encoder");

    c.stream = avformat_new_stream(c.format, nullptr);
    if (!c.stream) check(AVERROR(ENOMEM), "the stream");
    c.stream->time_base = e.time_base;
    c.stream->avg_frame_rate = e.framerate;
    check(avcodec_parameters_from_context(c.stream->codecpar, c.context), "the stream");
    AVDictionary* containerOptions = dictionaryOf(encoding.container);
    const int written = avformat_write_header(c.format, &containerOptions);
    av_dict_free(&containerOptions);
    check(written, "the header");

    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.frame || !c.packet) check(AVERROR(ENOMEM), "a frame");
    c.frame->format = e.pix_fmt;
    c.frame->width = width;
    c.frame->height = height;
    c.frame->color_range = e.color_range;
    c.frame->color_primaries = e.color_primaries;
    c.frame->color_trc = e.color_trc;
    c.frame->colorspace = e.colorspace;
    check(av_frame_get_buffer(c.frame, 0), "a frame");
}

VideoEncoder::~VideoEncoder() = default;  // the output file, never put in place, removes itself

void VideoEncoder::check(int result, const char* what) const {
    if (result >= 0) return;
    if (!sink_->error.empty()) throw OutputError(sink_->error);
    throw OutputError(cannotWrite(sink_->file.target().given, std::string(what) + ": " + avError(result)));
}

PicturePlanes VideoEncoder::newPicture() {
    AVFrame* f = codec_->frame;
    // The encoder may still hold the last picture; this one gets its own buffer then.
    check(av_frame_make_writable(f), "a frame");
    return {{f->data[0], f->data[1], f->data[2]}, {f->linesize[0], f->linesize[1], f->linesize[2]}};
}

void VideoEncoder::encodeFrame() {
    codec_->frame->pts = frames_;
    check(avcodec_send_frame(codec_->context, codec_->frame), "a frame");
    ++frames_;
    writePackets();
}

void VideoEncoder::writePackets() {
    Codec& c = *codec_;
    for (;;) {
        const int got = avcodec_receive_packet(c.context, c.packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        check(got, "a frame");
        av_packet_rescale_ts(c.packet, c.context->time_base, c.stream->time_base);
        c.packet->stream_index = c.stream->index;
        check(av_interleaved_write_frame(c.format, c.packet), "a frame");
    }
}

void VideoEncoder::finish() {
    if (finished_) return;
    finished_ = true;
    check(avcodec_send_frame(codec_->context, nullptr), "the last frames");
    writePackets();
    check(av_write_trailer(codec_->format), "the end of the file");
    avio_flush(codec_->io);
    check(codec_->io->error, "the end of the file");
    sink_->file.commit();
}

}  // namespace vt
