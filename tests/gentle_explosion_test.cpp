// The show with flashing reduced is the show as it is but for the pace of the
// explosion's bursts: the same pictures in the same order, each burst held
// longer, and the same pictures after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"
#include "scenes/middle/explosion.h"
#include "show/show.h"
#include "show/show_state.h"

namespace vt {
namespace {

struct Shown {
    std::size_t picture;  // a hash of the pixels and the palette
    std::int64_t at;
};

struct Played {
    std::vector<Shown> shown;
    std::size_t finalScene = 0;  // the first picture shown in the final scene
};

Played play(bool reduceFlashing) {
    HeadlessPlatform::Options o;
    o.untilNanos = 17 * kNanosPerSecond;
    HeadlessPlatform p(o);
    // The title, the zoom, the chase; the final scene then plays on.
    p.addKeys({{3 * kNanosPerSecond, "a"}, {8 * kNanosPerSecond, "a"}, {12 * kNanosPerSecond, "a"}});
    Played played;
    p.frameObserver = [&](const Screen& s, std::int64_t at) {
        const std::string_view pixels(reinterpret_cast<const char*>(s.pixels.data()), s.pixels.size());
        const std::string_view palette(reinterpret_cast<const char*>(s.palette.data()), sizeof s.palette);
        played.shown.push_back({std::hash<std::string_view>{}(pixels) ^ (std::hash<std::string_view>{}(palette) << 1), at});
    };
    auto d = std::make_unique<Device>(p);
    auto s = std::make_unique<ShowState>();
    s->reduceFlashing = reduceFlashing;
    ShowHooks hooks;
    hooks.seed = 5;
    hooks.onPhase = [&](std::string_view phase) {
        if (phase == "final-scene") played.finalScene = played.shown.size();
    };
    EXPECT_THROW(runShow(*d, *s, hooks), ProgramEnd) << "stopped in the final scene";
    return played;
}

TEST(GentleExplosion, OnlyThePaceOfTheBurstsChanges) {
    const Played asItIs = play(false), gentle = play(true);
    ASSERT_GT(asItIs.finalScene, 11u);
    ASSERT_EQ(gentle.finalScene, asItIs.finalScene) << "as many pictures before the final scene";
    ASSERT_GT(gentle.shown.size(), gentle.finalScene);
    // The pictures, from the first to the final scene's first, are the same.
    for (std::size_t k = 0; k <= asItIs.finalScene; ++k) {
        ASSERT_EQ(gentle.shown[k].picture, asItIs.shown[k].picture) << "picture " << k;
    }
    // Shown at the same times up to the first burst; the second comes ten frames after it.
    std::size_t second = 0;
    while (gentle.shown[second].at == asItIs.shown[second].at) ++second;
    ASSERT_GT(second, 1u);
    ASSERT_LE(second + 10, asItIs.finalScene);
    for (std::size_t k = second; k < second + 10; ++k) {
        EXPECT_EQ(asItIs.shown[k].at - asItIs.shown[k - 1].at, kFrameNanos) << "burst " << k - second + 2;
        EXPECT_EQ(gentle.shown[k].at - gentle.shown[k - 1].at, kGentleFramesPerBurst * kFrameNanos)
            << "burst " << k - second + 2;
    }
}

}  // namespace
}  // namespace vt
