#pragma once
// A video's container (MP4 or WebM) as FFmpeg's libavformat writes it: one
// stream, its index before its frames, each frame with its own time. A
// frame shows from its time until the next frame's, the last until the end
// given to finish(): a held picture is one frame, as long as it was held.
// The file is an OutputFile: it takes its name only when finished, and one
// destroyed before that leaves nothing behind.
extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "output/file.h"
#include "output/video_encodings.h"

// A packet that frees itself.
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using OwnedPacket = std::unique_ptr<AVPacket, PacketFree>;

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
struct AVStream;

namespace vt {

// The options as the libraries take them; the caller frees it (av_dict_free).
AVDictionary* dictionaryOf(const std::vector<LibraryOption>& options);

class VideoFile {
public:
    // Starts the file for `muxer` (FFmpeg's name of the container). Throws
    // OutputError when it cannot be made.
    VideoFile(const OutputTarget& target, const char* muxer, const FileSystemCalls& calls);
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Whether the container wants the stream's headers apart (MP4), as the
    // encoder's AV_CODEC_FLAG_GLOBAL_HEADER asks for.
    bool wantsGlobalHeader() const;
    // Writes the file's header for a stream of `parameters`, its times in
    // `timeBase`. Throws OutputError.
    void begin(const AVCodecParameters& parameters, AVRational timeBase, const std::vector<LibraryOption>& options);
    // The next frame shows from `pts` (later than any before), until the
    // one after it. Said before that frame's packet is written.
    void frameAt(std::int64_t pts);
    // A frame's packet, in decoding order, its times in the stream's time
    // base. Throws OutputError.
    void write(const AVPacket& packet);
    // The last frame lasts until `endPts`: writes what is held, ends the
    // file and puts it in place. Throws OutputError.
    void finish(std::int64_t endPts);

    // Throws OutputError for a negative result of the libraries, with the
    // first error in writing the file if there was one.
    void check(int result, const char* what) const;
    // Throws OutputError naming the file: "cannot write 'FILE': WHY".
    [[noreturn]] void fail(const std::string& why) const;

private:
    void writeKnown();

    struct Sink;
    std::unique_ptr<Sink> sink_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* stream_ = nullptr;
    AVRational timeBase_{1, 1};
    // Each frame's time and how long it lasts, 0 while the frame after it
    // is to come; a packet is written once its frame's duration is known.
    std::map<std::int64_t, std::int64_t> durations_;
    std::deque<OwnedPacket> held_;  // in decoding order, waiting for a duration
    bool finished_ = false;
};

}  // namespace vt
