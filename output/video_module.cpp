// The video module's one entry point: a program loads it (dlopen) the first
// time it is asked for a video and takes its maker, when built alike.
#include <cstring>

#include "output/video_maker.h"

extern "C" __attribute__((visibility("default"))) vt::VideoMaker* vt_video_maker(const char* build) {
    if (build == nullptr || std::strcmp(build, vt::kVideoModuleBuild) != 0) return nullptr;
    return &vt::linkedVideoMaker();
}
