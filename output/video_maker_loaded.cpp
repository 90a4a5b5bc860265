// For the programs: the video code comes from a module, loaded when the first
// video is asked for. It is looked for where the install puts it, relative
// to the program, and beside the program, as a build leaves it; never on a
// search path, so that no other file can stand in for it.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "output/video_maker.h"
#include "platform/quoted.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

struct LoadedModule {
    VideoMaker* maker = nullptr;
    std::string problem;  // why there is none
};

LoadedModule loadModule() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {nullptr, "the program cannot tell where it is (/proc/self/exe: " + error.message() + ")"};
    const fs::path places[] = {
        program.parent_path() / VT_VIDEO_MODULE_FROM_BINDIR / VT_VIDEO_MODULE_NAME,
        program.parent_path() / VT_VIDEO_MODULE_NAME,
    };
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
