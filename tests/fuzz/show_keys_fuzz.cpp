// Key storms: the whole show, headless, with arbitrary keys at arbitrary
// virtual times. Every input must end the show cleanly: no device error, no
// hang, nothing for the sanitizers to report.
//
// Input: a seed byte, then records of a delay byte (hundredths of a second
// after the previous key) and a key byte; key byte 0 takes the next byte as
// the scan code of an extended key, 0xFF is a modifier alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "device/device.h"
#include "platform/headless.h"
#include "show/show.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vt;
    if (size < 1) return 0;
    HeadlessPlatform::Options options;
    double t = 0;
    std::vector<std::pair<double, KeyText>> keys;
    std::size_t i = 1;
    while (i + 1 < size && keys.size() < 4000) {
        t += data[i] / 100.0;
        const std::uint8_t k = data[i + 1];
        i += 2;
        if (k == 0 && i < size) {
            keys.emplace_back(t, KeyText{'\0', static_cast<char>(data[i])});
            ++i;
        } else if (k == 0xFF) {
            keys.emplace_back(t, KeyText{});
        } else {
            keys.emplace_back(t, KeyText(1, static_cast<char>(k)));
        }
    }
    // Enough Escapes afterwards to end every scene and the closing pause.
    for (int n = 1; n <= 10; ++n) keys.emplace_back(t + n, KeyText("\x1b"));
    const double limit = t + 10 + 60;
    options.untilNanos = static_cast<std::int64_t>(limit * kNanosPerSecond);
    HeadlessPlatform platform(options);
    for (auto& [at, key] : keys) platform.addKey(at, key);
    Device device(platform);
    auto state = std::make_unique<ShowState>();
    ShowHooks hooks;
    hooks.seed = data[0] * 337.25;
    try {
        runShow(device, *state, hooks);
    } catch (const ProgramEnd&) {
        if (platform.nowSeconds() >= limit) {
            std::fprintf(stderr, "the show did not end %g virtual seconds after its last key\n", limit - t);
            std::abort();
        }
    } catch (const FatalError& e) {
        std::fprintf(stderr, "device error: %s\n", e.what());
        std::abort();
    }
    return 0;
}
