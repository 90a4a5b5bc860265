#pragma once
// Records a run as an animated GIF: at a fixed frame rate of show time, the
// picture the display shows then, each frame drawn over the last
// (GifFrameEncoder says how a frame is stored). The file's colour table
// gathers every colour the frames show (GifColourTable); the file is written
// as the frames come, and its colour table again at the end.
#include <cstdint>
#include <memory>
#include <vector>

#include "device/screen.h"
#include "output/file.h"
#include "output/gif_colour_table.h"
#include "output/gif_frame_encoder.h"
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
    struct Frame : GifPicture {
        std::int64_t nanos = 0;
    };
    // Samples the latest picture at `nanos`.
    void sampleLatest(std::int64_t nanos);
    void writePending(std::int64_t untilNanos);
    // The start of the file, its colour table begun with the first frame's palette.
    void writeHeader(const Palette& first);
    void flushIfFull();

    OutputFile file_;
    std::vector<std::uint8_t> buffer_;  // what goes out in the next large write
    std::int64_t frameNanos_;
    std::int64_t nextSample_ = 0;
    std::unique_ptr<Frame> latest_;   // the picture handed over last
    bool haveLatest_ = false;
    std::unique_ptr<Frame> shown_;    // what the GIF shows so far
    std::unique_ptr<Frame> pending_;  // sampled, not yet written (its delay is not known yet)
    bool havePending_ = false, haveShown_ = false;
    bool headerWritten_ = false;
    GifColourTable table_;  // the file's
    GifFrameEncoder encoder_{table_};
    GifFrameEncoder::Encoded encoded_;
    int framesWritten_ = 0;
    bool finished_ = false;
};

}  // namespace vt
