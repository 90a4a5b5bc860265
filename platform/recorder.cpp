/*
 * Makes the GIF recorder behind the Recorder interface, so that callers need not know its class.
 */
#include "platform/recorder.h"

#include "platform/gif_recorder.h"

namespace vt {

std::unique_ptr<Recorder> openRecorder(const OutputTarget& target, int framesPerSecond,
                                       const FileSystemCalls& calls) {
    return std::make_unique<GifRecorder>(target, framesPerSecond, calls);
}

}  // namespace vt
