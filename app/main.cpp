// The show in a window: SDL on this thread, the show on a thread of its own.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "platform/sdl_platform.h"
#include "show/show.h"

namespace {

const vt::cli::Program kProgram{
    "vantorelisas", "[options]", "Plays the Vantorelisas show once in a window.",
    "Keys: any key moves the show on; ? shows the credits page; Escape ends the\n"
    "preparation (and the program) or the current scene; Alt+Enter switches to the\n"
    "full screen and back; Print Screen saves the picture as a PNG.\n"
    "Exit status: 0 done, closed or interrupted; 1 no window or a fatal error;\n"
    "2 bad argument.\n"};

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    vt::SdlPlatform::Options window;
    // --help and --version come with every program.
    const std::vector<vt::cli::Option> options = {
        {"fullscreen", 0, nullptr, "start full screen (Alt+Enter switches to a window and back)",
         [&](std::string_view) { window.fullscreen = true; }},
    };
    if (const auto status = vt::cli::startProgram(kProgram, argc, argv, options)) return *status;
    // Said before SDL is asked, which would only list the drivers it tried.
    // A video driver chosen by hand (kmsdrm on a console, say) is still tried.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
        std::fputs("vantorelisas: no display found (DISPLAY and WAYLAND_DISPLAY are unset); use "
                   "vantorelisas-headless to play the show without a window\n",
                   stderr);
        return 1;
    }
    vt::SdlPlatform platform(window);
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
