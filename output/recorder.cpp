#include "output/recorder.h"

#include <optional>
#include <string>

#include "output/gif_recorder.h"
#include "output/video_maker.h"
#include "platform/quoted.h"

namespace vt {

namespace {

struct Kind {
    const char* extension;
    int framesPerSecond;  // by default
    std::optional<VideoFormat> video;
    std::optional<VideoFormat> lossless;  // with --lossless
};

// GIF delays come in hundredths of a second, so a GIF cannot have 60 frames
// a second; a video keeps every frame of the show. A GIF is exact anyway.
const Kind kKinds[] = {
    {".gif", 25, std::nullopt, std::nullopt},
    {".mp4", 60, VideoFormat{"H.264 in MP4", "mp4", "libx264", false},
     VideoFormat{"lossless H.264 in MP4", "mp4", "libx264rgb", true}},
    {".webm", 60, VideoFormat{"VP9 in WebM", "webm", "libvpx-vp9", false},
     VideoFormat{"lossless VP9 in WebM", "webm", "libvpx-vp9", true}},
};

// The kind the name asks for by its extension, in any case.
const Kind* kindOf(const std::filesystem::path& file) {
    const std::string extension = recordingExtension(file);
    for (const Kind& k : kKinds) {
        if (extension == k.extension) return &k;
    }
    return nullptr;
}

const Kind& checkedKind(const std::filesystem::path& file) {
    const Kind* kind = kindOf(file);
    if (!kind) {
        throw OutputRefused("cannot record to " + quote(file.string()) +
                            ": the name must end in .gif, .mp4 or .webm to say the kind of recording");
    }
    if (kind->video && !videoMaker().canEncode(*kind->video)) {
        throw OutputRefused("cannot record to " + quote(file.string()) + ": the installed FFmpeg libraries cannot make " +
                            kind->video->name + " (no " + kind->video->muxer + " container or " +
                            kind->video->encoder + " encoder)");
    }
    return *kind;
}

}  // namespace

void checkRecordingFormat(const std::filesystem::path& file) { checkedKind(file); }

std::unique_ptr<Recorder> openRecorder(const OutputTarget& target, const RecordingSettings& settings,
                                       const FileSystemCalls& calls) {
    const Kind& kind = checkedKind(target.given);
    const int fps = settings.framesPerSecond.value_or(kind.framesPerSecond);
    if (!kind.video) return std::make_unique<GifRecorder>(target, fps, calls);
    return videoMaker().open(target, settings.lossless ? *kind.lossless : *kind.video, fps, settings.scale, calls);
}

}  // namespace vt
