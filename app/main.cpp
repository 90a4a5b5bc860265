// The show in a window: SDL on this thread, the show on a thread of its own.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/sdl_platform.h"
#include "show/show.h"
#include "vt_version.h"

namespace {

constexpr const char* kUsage =
    "usage: vantorelisas [--help | --version]\n"
    "Plays the Vantorelisas show once in a window.\n"
    "\n"
    "Keys: any key moves the show on; ? shows the credits page; Escape ends the\n"
    "preparation (and the program) or the current scene; Alt+Enter switches to the\n"
    "full screen and back; Print Screen saves the picture as a PNG.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("vantorelisas %s\n", VT_VERSION);
            return 0;
        }
        std::fprintf(stderr, "vantorelisas: unknown argument '%s'\nusage: vantorelisas [--help | --version]\n", argv[1]);
        return 2;
    }
    vt::SdlPlatform platform;
    if (auto why = platform.start()) {
        std::fprintf(stderr, "vantorelisas: the show cannot open a window: %s\n", why->c_str());
        return 1;
    }
    auto device = std::make_unique<vt::Device>(platform.showPlatform());
    auto state = std::make_unique<vt::ShowState>();
    const auto outcome = platform.run([&] { vt::runShow(*device, *state); });
    // The display is closed by now; a fatal error's message goes to the console.
    if (!outcome.fatalMessage.empty()) std::fprintf(stderr, "%s\n", outcome.fatalMessage.c_str());
    return outcome.status;
}
