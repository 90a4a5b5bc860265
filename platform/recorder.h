#pragma once
// A recording of a run, made of the pictures the display is given and written
// as it goes. It takes its file's name only when finished; destroyed before
// that, it leaves nothing behind.
#include <cstdint>
#include <memory>

#include "device/screen.h"
#include "platform/output_file.h"

namespace vt {

class Recorder {
public:
    virtual ~Recorder() = default;
    // Every picture handed to the display, with the show time from which it stands.
    virtual void observe(const Screen& screen, std::int64_t nanos) = 0;
    // Writes what is left and puts the file in place; `endNanos` is when the
    // run ended. Throws OutputError.
    virtual void finish(std::int64_t endNanos) = 0;
    virtual int framesWritten() const = 0;
};

// The recorder for the target's kind of file (an animated GIF is the only
// kind so far). Throws OutputError when the file cannot be started.
std::unique_ptr<Recorder> openRecorder(const OutputTarget& target, int framesPerSecond,
                                       const FileSystemCalls& calls = systemFileCalls());

}  // namespace vt
