#pragma once
// Records a run as a video of a constant frame rate: frame k shows the
// picture last handed over at a show time at or before k / fps, so every
// picture of the show is in it at its own time and a held picture lasts as
// long as it was held.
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
    // Writes the frames up to `endNanos` and puts the file in place.
    void finish(std::int64_t endNanos) override;
    int framesWritten() const override { return static_cast<int>(encoder_.framesEncoded()); }

private:
    // Encodes the held picture for every frame that starts before `nanos`.
    void writeFramesBefore(std::int64_t nanos);

    struct Picture {
        std::array<std::uint8_t, kPixelCount> pixels{};
        Palette palette = defaultPalette();
        std::uint64_t changes = 0;
    };
    int framesPerSecond_;
    int scale_;
    VideoEncoder encoder_;
    VideoColours colours_;
    std::unique_ptr<Picture> held_ = std::make_unique<Picture>();  // black until the first picture
    bool heldIsNew_ = true;  // not yet converted for the encoder
    bool observed_ = false;
    bool finished_ = false;
};

}  // namespace vt
