#pragma once
// A recording made on a thread of its own, for a show that plays in real
// time: observe() copies the picture into a free slot and returns at once,
// and the encoding follows behind. When every slot is taken the encoder has
// fallen behind by that many pictures; the new picture is then left out (the
// one before it stands longer in the recording) and counted, so that the
// program can say so.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "device/screen.h"
#include "output/recorder.h"

namespace vt {

class BackgroundRecorder : public Recorder {
public:
    using Open = std::function<std::unique_ptr<Recorder>()>;
    // Runs `open` on the recording thread, at a lower priority than the
    // show's (threads the encoder makes inherit it), and throws what it
    // throws. `slots` pictures may wait for the encoder at most.
    explicit BackgroundRecorder(Open open, int slots);
    // Without finish(): the recording is abandoned and leaves no file.
    ~BackgroundRecorder() override;
    BackgroundRecorder(const BackgroundRecorder&) = delete;
    BackgroundRecorder& operator=(const BackgroundRecorder&) = delete;

    void observe(const Screen& screen, std::int64_t nanos) override;
    // Waits for the pictures still to encode, then finishes the file. Throws
    // OutputError, also for an error the encoder met on the way.
    void finish(std::int64_t endNanos) override;
    int framesWritten() const override;

    struct Dropped {
        int pictures = 0;
        std::int64_t firstNanos = 0;  // show time of the first one left out
    };
    Dropped dropped() const;

private:
    struct Picture {
        Screen screen;
        std::int64_t nanos = 0;
    };
    void work(const Open& open);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<Picture>> queue_;  // waiting for the encoder
    std::vector<std::unique_ptr<Picture>> free_;  // slots to reuse
    int slotsLeft_;                               // never made yet
    std::optional<std::int64_t> endNanos_;        // finish() was called
    bool abandon_ = false;
    bool opened_ = false;
    std::exception_ptr error_;  // from opening or encoding
    Dropped dropped_;
    int framesWritten_ = 0;

    std::thread thread_;
};

}  // namespace vt
