// For the programs: the video code comes from a module, loaded when the first
// video is asked for, from the programs' own places (platform/module_places.h).
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "output/video_maker.h"
#include "platform/module_places.h"
#include "platform/quoted.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

struct LoadedModule {
    VideoMaker* maker = nullptr;
    std::string problem;  // why there is none
};

LoadedModule loadModule() {
    std::string problem;
    const std::vector<fs::path> places = modulePlaces(VT_VIDEO_MODULE_NAME, problem);
    if (places.empty()) return {nullptr, problem};
    std::error_code error;
    for (const fs::path& place : places) {
        if (!fs::is_regular_file(place, error)) continue;
        // Kept for the program's life: the recorders it makes run its code.
        void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) return {nullptr, printable(::dlerror())};
        auto entry = reinterpret_cast<VideoModuleEntry>(::dlsym(module, kVideoModuleEntry));
        if (!entry) return {nullptr, quote(place.string()) + " is no video module of this program"};
        if (VideoMaker* maker = entry(kVideoModuleBuild)) return {maker, {}};
        return {nullptr, quote(place.string()) + " is of another build than the program"};
    }
    return {nullptr, "the program's video module is missing (neither " + quote(places[0].lexically_normal().string()) +
                         " nor " + quote(places[1].string()) + ")"};
}

}  // namespace

VideoMaker& videoMaker() {
    // Loaded once: a module stays loaded, and so does the answer.
    static const LoadedModule loaded = loadModule();
    if (!loaded.maker) throw OutputError("cannot record a video: " + loaded.problem);
    return *loaded.maker;
}

}  // namespace vt
