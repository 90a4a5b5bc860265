#pragma once
// Records a run as an animated GIF: the screen is sampled at a fixed frame
// rate of virtual time, each frame in the 16 colours of the palette then in
// force, only the changed rectangle stored when the palette has not changed.
#include <cstdint>
#include <memory>
#include <string>

#include "device/screen.h"

namespace vt {

class GifRecorder {
public:
    // Opens `path` (written as path + ".part", renamed on finish). Throws
    // std::runtime_error when the file cannot be made.
    GifRecorder(std::string path, int framesPerSecond);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // Called at every service point of the show with the virtual time.
    void observe(const Screen& screen, std::int64_t nanos);
    // Writes the last frame and closes the file; `endNanos` is when the run ended.
    void finish(std::int64_t endNanos);

    int framesWritten() const { return framesWritten_; }

private:
    struct Frame {
        std::array<std::uint8_t, kPixelCount> pixels{};
        Palette palette{};
        std::int64_t nanos = 0;
    };
    void writePending(std::int64_t untilNanos);

    std::string path_, partPath_;
    std::int64_t frameNanos_;
    std::int64_t nextSample_ = 0;
    void* gif_ = nullptr;  // GifFileType
    std::unique_ptr<Frame> shown_;    // what the GIF shows so far
    std::unique_ptr<Frame> pending_;  // sampled, not yet written (its delay is not known yet)
    bool havePending_ = false, haveShown_ = false;
    std::int64_t writtenCentis_ = 0;  // virtual time written so far, in hundredths
    int framesWritten_ = 0;
    bool finished_ = false;
};

}  // namespace vt
