#pragma once
// Records a run as a video whose frames lie on a grid of 1 / fps seconds:
// at moment k / fps the video shows the picture last handed over at a show
// time at or before it. A frame begins only at a moment whose picture
// differs from the one before, and lasts until the next: every picture of
// the show is in it at its own time, and a held picture is one frame, as
// long as it was held (the last one is given again at the last moment).
#include <array>
#include <cstdint>
#include <memory>

#include "device/screen.h"
#include "output/file.h"
#include "output/recorder.h"
#include "output/video_encoder.h"

namespace vt {

class VideoRecorder : public Recorder {
public:
    // Starts the file; `scale` (1..3) is the size of a show pixel in the
    // video. Throws OutputError when it cannot be made.
    VideoRecorder(const OutputTarget& target, const VideoFormat& format, int framesPerSecond, int scale,
                  const FileSystemCalls& calls = systemFileCalls());

    void observe(const Screen& screen, std::int64_t nanos) override;
    void advanceTo(std::int64_t nanos) override;
    // Writes the frames up to `endNanos` and puts the file in place.
    void finish(std::int64_t endNanos) override;
    int framesWritten() const override { return static_cast<int>(encoder_.framesEncoded()); }

private:
    // The held picture stands at every moment before `nanos` from the next
    // one on: a frame of it, if it differs from the last frame's.
    void writeFramesBefore(std::int64_t nanos);
    // Encodes the last frame's picture as the frame from `moment` on.
    void writeShownAt(std::int64_t moment);

    struct Picture {
        std::array<std::uint8_t, kPixelCount> pixels{};
        Palette palette = defaultPalette();
        std::uint64_t changes = 0;
        bool looksLike(const Picture& other) const { return pixels == other.pixels && palette == other.palette; }
    };
    int framesPerSecond_;
    int scale_;
    VideoEncoder encoder_;
    VideoColours colours_;
    std::unique_ptr<Picture> held_ = std::make_unique<Picture>();  // black until the first picture
    std::unique_ptr<Picture> shown_ = std::make_unique<Picture>();  // the last frame's
    bool heldIsNew_ = true;                                         // not yet considered for a frame
    std::int64_t nextMoment_ = 0;                                   // the first moment not yet written
    std::int64_t shownAt_ = 0;                                      // the last frame's moment
    bool observed_ = false;
    bool finished_ = false;
};

}  // namespace vt
