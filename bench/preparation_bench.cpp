// The preparation before the title (allocation, mode, seed, "Palaukite", the
// zoom images, the saucer and the figure frames), headless; goal: 20 ms median.
#include <array>
#include <memory>
#include <vector>

#include "bench/ratio_report.h"
#include "device/device.h"
#include "platform/headless.h"
#include "show/figure_frames.h"
#include "show/show.h"
#include "show/title_scene.h"
#include "show/zoom_images.h"

namespace {

// Times the work done before the title scene, first as a whole and then in its parts, on a
// headless platform. Where a step needs a fresh state, a new Rig is built in each iteration with
// the timer paused; the zoom and shrink benchmarks keep one Rig throughout. A smoothing loop on a
// bare array gives the baseline for the ratios that main prints, and the whole preparation is also
// held against a limit in milliseconds.
struct Rig {
    vt::HeadlessPlatform platform;
    vt::Device device{platform};
    std::unique_ptr<vt::ShowState> state = std::make_unique<vt::ShowState>();
};

// Everything before the title scene, as runShow does it.
void prepare(Rig& rig, double seed) {
    // The order matters: the zoom stores are allocated before prepareZoomImages is given the
    // state, and the random numbers are seeded before the images are made.
    vt::Device& d = rig.device;
    vt::ShowState& s = *rig.state;
    vt::allocateZoomStores(s);
    d.setMode();
    d.seedRandom(seed);
    d.clearScreen();
    vt::blackOutPalette(d);
    d.setTextColour(15);
    d.printText("Palaukite", true);
    vt::prepareZoomImages(d, s);
    d.clearScreen();
    vt::prepareFigureFrames(d, s);
}

void BM_Preparation(benchmark::State& state) {
    double seed = 0;
    for (auto _ : state) {
        // Building the platform, device and state is kept out of the measured time.
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        state.ResumeTiming();
        prepare(*rig, seed);
        // Uses one value of the result, so that the compiler has to treat it as needed.
        benchmark::DoNotOptimize(rig->state->spriteBank[5][0]);
        // Another seed for each iteration, beginning at 0, so the time does not rest on a single
        // random sequence.
        seed += 1;
    }
}
BENCHMARK(BM_Preparation)->Unit(benchmark::kMillisecond);

void BM_PrepareZoomImages(benchmark::State& state) {
    double seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        // Allocation, mode and seed are done with the timer paused, so only prepareZoomImages
        // itself is counted here.
        vt::allocateZoomStores(*rig->state);
        rig->device.setMode();
        rig->device.seedRandom(seed);
        state.ResumeTiming();
        vt::prepareZoomImages(rig->device, *rig->state);
        seed += 1;
    }
}
BENCHMARK(BM_PrepareZoomImages)->Unit(benchmark::kMillisecond);

void BM_SmoothZoomSquare(benchmark::State& state) {
    Rig rig;
    rig.device.setMode();
    // The screen is not reset between iterations: each pass works on what the last one left.
    for (auto _ : state) vt::smoothZoomSquare(rig.device);
}
BENCHMARK(BM_SmoothZoomSquare)->Unit(benchmark::kMillisecond);

void BM_ShrinkSevenTimes(benchmark::State& state) {
    Rig rig;
    rig.device.setMode();
    for (auto _ : state) {
        // Declared inside the loop, so each iteration begins its seven steps from the same bounds,
        // 100 to 300.
        float left = 100, right = 300, top = 100, bottom = 300;
        for (int k = 0; k < 7; ++k) vt::shrinkImage(rig.device, left, right, top, bottom);
    }
}
BENCHMARK(BM_ShrinkSevenTimes)->Unit(benchmark::kMillisecond);

void BM_PrepareFigureFrames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>();
        rig->device.setMode();
        state.ResumeTiming();
        vt::prepareFigureFrames(rig->device, *rig->state);
    }
}
BENCHMARK(BM_PrepareFigureFrames)->Unit(benchmark::kMillisecond);

// The floor of the smoothing pass: 201 x 201 pixels, six reads and one write
// each, straight on a raster, without the device's checks or the key polls.
void BM_BaselineRasterSmoothing(benchmark::State& state) {
    std::vector<unsigned char> raster(640 * 480, 9);
    for (auto _ : state) {
        for (int x = 100; x <= 300; ++x) {
            for (int y = 100; y <= 300; ++y) {
                unsigned char* p = &raster[static_cast<std::size_t>(y * 640 + x)];
                // The centre is read twice and so weighs two sixths; adding 3 before dividing by 6
                // rounds to the nearest. With 9 everywhere the sum is 54, and 57 / 6 gives 9
                // again, so the raster keeps its values.
                const int sum = p[0] + p[-1] + p[1] + p[-640] + p[640] + p[0];
                *p = static_cast<unsigned char>((sum + 3) / 6);
            }
        }
        benchmark::DoNotOptimize(raster.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineRasterSmoothing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A goal of 0 prints the ratio without a verdict. The 20.0 is compared with the reported
    // number as it stands, so BM_Preparation has to keep its unit of milliseconds.
    return vt::bench::runWithRatios(argc, argv,
                                    {{"BM_SmoothZoomSquare", "BM_BaselineRasterSmoothing", 0},
                                     {"BM_Preparation", "BM_BaselineRasterSmoothing", 0}},
                                    {{"BM_Preparation", 20.0}});
}
