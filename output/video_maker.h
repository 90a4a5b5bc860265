#pragma once
// Where video recordings come from. A program either has the video code
// linked in (the tests) or loads it from a module of its own the first time a
// video is asked for (the window and the headless runner: FFmpeg's libraries
// and the hundred and fifty or so they bring would otherwise be mapped into
// every run, recorded or not, double the window's memory and make a headless
// run's start-up several times slower).
#include <memory>

#include "output/file.h"
#include "output/recorder.h"
#include "vt_version.h"

namespace vt {

struct VideoFormat {
    const char* name;     // for messages: "H.264 in MP4"
    const char* muxer;    // FFmpeg's name of the container
    const char* encoder;  // FFmpeg's name of the encoder
    bool lossless;        // the palette's RGB, exact, instead of Y'CbCr 4:2:0
};

class VideoMaker {
public:
    virtual ~VideoMaker() = default;
    // Whether the installed libraries have the format's container and encoder.
    virtual bool canEncode(const VideoFormat& format) = 0;
    // Starts the file; `scale` (1..3) is the size of a show pixel in the
    // video. Throws OutputError when it cannot be made.
    virtual std::unique_ptr<Recorder> open(const OutputTarget& target, const VideoFormat& format, int framesPerSecond,
                                           int scale, const FileSystemCalls& calls) = 0;
};

// The program's video maker, the same for its whole life. Throws OutputError
// when it has none (its module missing, unloadable or of another build).
VideoMaker& videoMaker();

// The maker of the linked video code, which the module hands out too.
VideoMaker& linkedVideoMaker();

// What a module and the program that loads it must agree on: this build's
// version and compiler, as the module's entry point is asked for it.
inline constexpr const char* kVideoModuleBuild = VT_VERSION " " __VERSION__;
inline constexpr const char* kVideoModuleEntry = "vt_video_maker";
using VideoModuleEntry = VideoMaker* (*)(const char* build);

}  // namespace vt
