#pragma once
// Records a run as an animated GIF: at a fixed frame rate of show time, the
// picture the display shows then. The file's colour table is the first
// frame's palette, and a frame in another palette carries its own, no larger
// than the indices it uses; the file is written as the frames come. While the palette stays, a frame stores
// only the rectangle that changed, with the pixels in it that did not change
// transparent wherever that makes the code shorter.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/screen.h"
#include "output/file.h"
#include "output/gif_lzw.h"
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
    // A frame encoded: its control block and place, its palette, how many
    // colours its own table would need, and its image data.
    struct Encoded {
        std::vector<std::uint8_t> head;  // up to the image descriptor's flags
        Palette palette{};
        int colours = 16;
        std::vector<std::uint8_t> data;
    };
    // Samples the latest picture at `nanos`.
    void sampleLatest(std::int64_t nanos);
    void writePending(std::int64_t untilNanos);
    // The changed rectangle's pixels as the encoder takes them (unchanged
    // ones marked kEither where a transparent index is free, which is
    // returned; -1: none), the highest index of every pixel and of the
    // changed ones, and how many changed.
    int framePixels(const Frame& f, int left, int top, int w, int h, bool samePalette, int& highest,
                    int& highestChanged, long& changedCount);
    // The image data the smallest of the ways tried makes.
    std::vector<std::uint8_t> encodeFrame(int transparent, int highest, int highestChanged, long changed,
                                          bool& usesTransparent, int& codeSize);
    // Writes the frame, after the start of the file for the first.
    void add(const Encoded& frame);
    // The start of the file, its colour table the first frame's palette.
    void writeHeader(const Palette& global);
    void put(const Encoded& frame);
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
    Palette global_{};  // the file's colour table
    std::vector<std::uint8_t> framePixels_;
    GifLzwEncoder lzw_;
    // The frame on which every way was last tried, and the one that won.
    struct Trials {
        bool couldChoose = false;
        long area = -1, changed = -1;
        int since = 0;  // frames
        int winner = 0;
    } trials_;
    int framesWritten_ = 0;
    bool finished_ = false;
};

}  // namespace vt
