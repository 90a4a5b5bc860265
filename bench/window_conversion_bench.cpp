// The window's conversion of a picture into a window at scale 2
// (1280 x 960), as the window surface gets it: only what changed since the
// picture shown. Two pictures in a row of a scene of the automatic show
// (the title, the star tunnel, the night flight), shown in turn, one
// changing into the other; beside it, a copy of a picture (the least that
// handing one over costs), so the ratio says how many plain copies a
// present's conversion is worth.
//   build/test/bench/window_conversion_bench
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "bench/ratio_report.h"

#include "device/device.h"
#include "platform/automatic_show.h"
#include "platform/headless.h"
#include "show/show.h"
#include "window/frame.h"

namespace vt {
namespace {

// The automatic show's picture at `seconds` and the one after it.
std::pair<FrameSnapshot, FrameSnapshot> picturesAt(double seconds) {
    std::vector<FrameSnapshot> two;
    HeadlessPlatform platform;
    platform.addKeys(automaticShowKeys());
    const auto at = static_cast<std::int64_t>(seconds * 1e9);
    platform.frameObserver = [&](const Screen& s, std::int64_t nanos) {
        if (nanos < at || two.size() == 2) return;
        FrameSnapshot f;
        f.pixels = s.pixels;
        f.palette = s.palette;
        f.showNanos = nanos;
        if (two.empty() || f.pixels != two.back().pixels || f.palette != two.back().palette) two.push_back(f);
        if (two.size() == 2) throw ProgramEnd{0};
    };
    auto device = std::make_unique<Device>(platform);
    auto state = std::make_unique<ShowState>();
    ShowHooks hooks;
    hooks.seed = 1;
    try {
        runShow(*device, *state, hooks);
    } catch (const ProgramEnd&) {
    }
    if (two.size() < 2) std::abort();
    return {two[0], two[1]};
}

constexpr int kScale = 2;
constexpr int kOutWidth = kScreenWidth * kScale, kOutHeight = kScreenHeight * kScale;

void convertChangesAt(benchmark::State& state, double seconds) {
    const auto [first, second] = picturesAt(seconds);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kOutWidth) * kOutHeight);
    const PictureRect r{0, 0, kOutWidth, kOutHeight};
    auto shown = std::make_unique<FrameSnapshot>(first);
    convertFrame(first, out.data(), kOutWidth * 4);
    bool toSecond = true;
    for (auto _ : state) {
        auto areas = convertChanges(*shown, toSecond ? second : first, out.data(), kOutWidth * 4, r);
        benchmark::DoNotOptimize(areas.data());
        benchmark::ClobberMemory();
        toSecond = !toSecond;
    }
}
void BM_ConvertChangesTitle(benchmark::State& state) { convertChangesAt(state, 3.5); }
void BM_ConvertChangesStarTunnel(benchmark::State& state) { convertChangesAt(state, 8.5); }
void BM_ConvertChangesNightFlight(benchmark::State& state) { convertChangesAt(state, 14.5); }
BENCHMARK(BM_ConvertChangesTitle);
BENCHMARK(BM_ConvertChangesStarTunnel);
BENCHMARK(BM_ConvertChangesNightFlight);

void BM_CopyPicture(benchmark::State& state) {
    const auto [first, second] = picturesAt(3.5);
    auto copy = std::make_unique<FrameSnapshot>();
    bool toSecond = true;
    for (auto _ : state) {
        std::memcpy(copy->pixels.data(), (toSecond ? second : first).pixels.data(), kPixelCount);
        benchmark::DoNotOptimize(copy->pixels.data());
        benchmark::ClobberMemory();
        toSecond = !toSecond;
    }
}
BENCHMARK(BM_CopyPicture);

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
    return vt::bench::runWithRatios(argc, argv,
                                    {{"BM_ConvertChangesTitle", "BM_CopyPicture", 0},
                                     {"BM_ConvertChangesStarTunnel", "BM_CopyPicture", 0},
                                     {"BM_ConvertChangesNightFlight", "BM_CopyPicture", 0}});
}
