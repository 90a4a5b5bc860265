// The video code as linked into a program (and into the video module, which
// hands out linkedVideoMaker() and never calls videoMaker()).
#include "output/video_encoder.h"
#include "output/video_maker.h"
#include "output/video_recorder.h"

namespace vt {

namespace {

class LinkedVideoMaker final : public VideoMaker {
public:
    bool canEncode(const VideoFormat& format) override { return vt::canEncode(format); }
    std::unique_ptr<Recorder> open(const OutputTarget& target, const VideoFormat& format, int framesPerSecond,
                                   int scale, const FileSystemCalls& calls) override {
        return std::make_unique<VideoRecorder>(target, format, framesPerSecond, scale, calls);
    }
};

}  // namespace

VideoMaker& linkedVideoMaker() {
    // Holds nothing: every recording is an object of its own.
    static LinkedVideoMaker maker;
    return maker;
}

VideoMaker& videoMaker() { return linkedVideoMaker(); }

}  // namespace vt
