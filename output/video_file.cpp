/*
 * Muxes one encoded video stream into an output file through libavformat, whose bytes all pass
 * through callbacks into a Sink. After begin() has written the header, frameAt() announces each
 * frame's time and write() hands over its packet; the two meet in writeKnown(), which lets a
 * packet go once its duration is settled. finish() settles the last duration, writes the trailer
 * and commits the file. The callbacks run beneath C code, so they keep an error's text in the
 * Sink, and check() throws it once the library call has returned.
 */
#include "output/video_file.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <exception>
#include <new>

namespace vt {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

AVDictionary* dictionaryOf(const std::vector<LibraryOption>& options) {
    AVDictionary* d = nullptr;
    // With flags 0 the dictionary copies key and value, and a repeated key replaces the earlier
    // entry. No options at all leaves the pointer null, which the libraries take as an empty
    // dictionary.
    for (const LibraryOption& o : options) av_dict_set(&d, o.key, o.value, 0);
    return d;
}

// Where the library's bytes go, and the first error in writing them: the
// output file must not throw through C code.
struct VideoFile::Sink {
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

    // Turns a std::exception into the `failed` result. Anything else thrown ends the program,
    // because the function is noexcept. `failed` has the call's own result type, so the seek
    // callbacks pass a 64-bit error.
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

int VideoFile::Sink::openReader(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    if (flags != AVIO_FLAG_READ) return AVERROR(ENOSYS);  // the one file is all there is to write
    constexpr int kBufferBytes = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // Must not throw, since libavformat calls this; a null here is handled below together with a
    // failed buffer.
    auto* reader = new (std::nothrow) Reader{static_cast<Sink*>(s->opaque)};
    const auto readIn = [](void* opaque, std::uint8_t* bytes, int size) -> int {
        auto* r = static_cast<Reader*>(opaque);
        return r->sink->guarded(
            [&] {
                const std::size_t got = r->sink->file.readAt(r->at, {bytes, static_cast<std::size_t>(size)});
                r->at += static_cast<std::int64_t>(got);
                // libavformat expects AVERROR_EOF at the end of the data, not a count of 0.
                return got == 0 ? AVERROR_EOF : static_cast<int>(got);
            },
            AVERROR(EIO));
    };
    const auto seekTo = [](void* opaque, std::int64_t offset, int whence) -> std::int64_t {
        auto* r = static_cast<Reader*>(opaque);
        return r->sink->guarded(
            [&]() -> std::int64_t {
                const std::int64_t size = r->sink->file.size();
                // AVSEEK_FORCE is a flag that may be combined with any whence, so it is masked off
                // before comparing. AVSEEK_SIZE asks for the size and leaves the position alone.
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
    // Both calls accept null, so this covers whichever allocation failed.
    av_free(buffer);
    delete reader;
    return AVERROR(ENOMEM);
}

int VideoFile::Sink::closeReader(AVFormatContext*, AVIOContext* pb) {
    delete static_cast<Reader*>(pb->opaque);
    // Freed through the context because libavformat may have replaced the buffer first given to
    // it; avio_context_free does not free it.
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return 0;
}

VideoFile::VideoFile(const OutputTarget& target, const char* muxer, const FileSystemCalls& calls)
    : sink_(std::make_unique<Sink>(target, calls)) {
    // Our messages say what went wrong; the libraries' own would be more lines.
    av_log_set_level(AV_LOG_QUIET);
    const AVOutputFormat* container = av_guess_format(muxer, nullptr, nullptr);
    if (!container) fail(std::string("the installed FFmpeg libraries have no ") + muxer + " container");
    check(avformat_alloc_output_context2(&format_, container, nullptr, nullptr), "the container");
    // The same show gives the same file, byte for byte: no random segment
    // identifier, no library version.
    format_->flags |= AVFMT_FLAG_BITEXACT;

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
                // Answered here because AVSEEK_SIZE is no position to seek to.
                if (whence == AVSEEK_SIZE) return sink->file.size();
                return sink->file.seek(offset, whence);
            },
            std::int64_t{AVERROR(EIO)});
    };
    // Write-only: reading back goes through a separate context from openReader, which finds the
    // sink in the format's `opaque`.
    io_ = avio_alloc_context(buffer, kBufferBytes, 1, sink_.get(), nullptr, writeOut, seekTo);
    if (!io_) {
        av_free(buffer);
        check(AVERROR(ENOMEM), "the output");
    }
    format_->pb = io_;
    format_->opaque = sink_.get();
    format_->io_open = Sink::openReader;
    format_->io_close2 = Sink::closeReader;
}

VideoFile::~VideoFile() {
    // The I/O context belongs to this class, so it is detached first and freed separately. sink_,
    // which both contexts point to, is a member and so outlives this body.
    if (format_) format_->pb = nullptr;
    avformat_free_context(format_);
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
    // The output file, never put in place, removes itself.
}

bool VideoFile::wantsGlobalHeader() const { return (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }

void VideoFile::check(int result, const char* what) const {
    if (result >= 0) return;
    // The sink's text comes first because the library would only report the callback's general I/O
    // error.
    if (!sink_->error.empty()) throw OutputError(sink_->error);
    fail(std::string(what) + ": " + avError(result));
}

void VideoFile::fail(const std::string& why) const { throw OutputError(cannotWrite(sink_->file.target().given, why)); }

void VideoFile::begin(const AVCodecParameters& parameters, AVRational timeBase, const std::vector<LibraryOption>& options) {
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_) check(AVERROR(ENOMEM), "the stream");
    // Kept apart because writing the header may change the stream's time base, while packets still
    // arrive in this one.
    timeBase_ = timeBase;
    stream_->time_base = timeBase;
    check(avcodec_parameters_copy(stream_->codecpar, &parameters), "the stream");
    AVDictionary* dictionary = dictionaryOf(options);
    const int written = avformat_write_header(format_, &dictionary);
    // The library leaves the options it did not use in the dictionary. It is freed before the
    // check so that a throw cannot leak it.
    av_dict_free(&dictionary);
    check(written, "the header");
}

void VideoFile::frameAt(std::int64_t pts) {
    if (!durations_.empty()) {
        // The newest entry is still the previous frame: its duration is 0, and writeKnown() never
        // erases such an entry. Frames at 0 and then 5 give the first a duration of 5.
        auto& last = std::prev(durations_.end())->second;
        if (last == 0) last = pts - std::prev(durations_.end())->first;
    }
    durations_[pts] = 0;
    writeKnown();
}

void VideoFile::write(const AVPacket& packet) {
    OwnedPacket p(av_packet_clone(&packet));
    if (!p) check(AVERROR(ENOMEM), "a frame");
    held_.push_back(std::move(p));
    writeKnown();
}

// Packets leave strictly in decoding order, so one without a duration also holds back those behind
// it. With frames 0 to 3 announced and packets arriving as 0, 3, 1, 2, packet 0 is written and the
// rest wait until frame 4 or finish() settles frame 3.
void VideoFile::writeKnown() {
    while (!held_.empty()) {
        AVPacket* p = held_.front().get();
        const auto frame = durations_.find(p->pts);
        if (frame == durations_.end()) fail("a frame the encoder made was never given to it");
        if (frame->second == 0) return;
        p->duration = frame->second;
        durations_.erase(frame);
        // Converts the duration along with the times, so it must be set before. From 1/30 to
        // 1/15360, a pts of 2 becomes 1024.
        av_packet_rescale_ts(p, timeBase_, stream_->time_base);
        p->stream_index = stream_->index;
        const OwnedPacket written = std::move(held_.front());
        held_.pop_front();
        check(av_interleaved_write_frame(format_, written.get()), "a frame");
    }
}

void VideoFile::finish(std::int64_t endPts) {
    if (finished_) return;
    finished_ = true;
    if (!durations_.empty()) {
        auto& last = std::prev(durations_.end())->second;
        // At least 1, as 0 would still mean unknown and keep the packet held. A last frame at 7
        // gets 3 for an end of 10, and 1 for an end of 7.
        if (last == 0) last = std::max<std::int64_t>(1, endPts - std::prev(durations_.end())->first);
    }
    writeKnown();
    if (!held_.empty() || !durations_.empty()) fail("the encoder did not give back every frame");
    check(av_write_trailer(format_), "the end of the file");
    avio_flush(io_);
    // A flush returns nothing; its failure shows only in the context's error field, which must be
    // checked before the commit.
    check(io_->error, "the end of the file");
    sink_->file.commit();
}

}  // namespace vt
