#pragma once
// Records a run as an animated GIF: at a fixed frame rate of show time, the
// picture the display shows then, each frame in the 16 colours of its
// palette, only the changed rectangle stored when the palette has not changed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/screen.h"
#include "output/file.h"
#include "output/recorder.h"

namespace vt {

class GifRecorder : public Recorder {
public:
    // Starts the file. Throws OutputError when it cannot be made.
    GifRecorder(const OutputTarget& target, int framesPerSecond, const FileSystemCalls& calls = systemFileCalls());
    ~GifRecorder() override;
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    void observe(const Screen& screen, std::int64_t nanos) override;
    // Writes the last frame, closes the GIF and puts the file in place.
    void finish(std::int64_t endNanos) override;

    int framesWritten() const override { return framesWritten_; }

private:
    struct Frame {
        std::array<std::uint8_t, kPixelCount> pixels{};
        Palette palette{};
        std::int64_t nanos = 0;
    };
    // Samples the latest picture at `nanos`.
    void sampleLatest(std::int64_t nanos);
    void writePending(std::int64_t untilNanos);
    void check(int result, const char* what) const;

    // Where the GIF library's bytes go, and the first error in writing them.
    struct Sink {
        static constexpr std::size_t kBufferBytes = 64 * 1024;
        Sink(const OutputTarget& target, const FileSystemCalls& calls) : file(target, calls) {
            buffer.reserve(kBufferBytes);
        }
        // Writes out the bytes held. Throws OutputError.
        void flush() {
            file.write(buffer);
            buffer.clear();
        }
        OutputFile file;
        std::vector<std::uint8_t> buffer;
        std::string error;
    };
    std::unique_ptr<Sink> sink_;
    std::int64_t frameNanos_;
    std::int64_t nextSample_ = 0;
    void* gif_ = nullptr;  // GifFileType
    std::unique_ptr<Frame> latest_;   // the picture handed over last
    bool haveLatest_ = false;
    std::unique_ptr<Frame> shown_;    // what the GIF shows so far
    std::unique_ptr<Frame> pending_;  // sampled, not yet written (its delay is not known yet)
    bool havePending_ = false, haveShown_ = false;
    std::int64_t writtenCentis_ = 0;  // virtual time written so far, in hundredths
    int framesWritten_ = 0;
    bool finished_ = false;
};

}  // namespace vt
