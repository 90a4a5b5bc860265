// The show in a window: SDL on this thread, the show on a thread of its own.
#include <cstdio>
#include <memory>

#include "platform/sdl_platform.h"
#include "show/show.h"

int main() {
    vt::SdlPlatform platform;
    if (auto why = platform.start()) {
        std::fprintf(stderr, "vantorelisas: the show cannot open a window: %s\n", why->c_str());
        return 1;
    }
    auto device = std::make_unique<vt::Device>(platform);
    auto state = std::make_unique<vt::ShowState>();
    const auto outcome = platform.run([&] { vt::runShow(*device, *state); });
    // The display is closed by now; a fatal error's message goes to the console.
    if (!outcome.fatalMessage.empty()) std::fprintf(stderr, "%s\n", outcome.fatalMessage.c_str());
    return outcome.status;
}
