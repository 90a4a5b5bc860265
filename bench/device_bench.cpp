// Costs of the basic drawing operations and services, with memset baselines.
#include <cstring>
#include <vector>

#include "bench/ratio_report.h"
#include "device/device.h"
#include "platform/headless.h"

namespace {

// Times single device calls on a headless platform, beside plain memset runs over as many bytes.
// Each device benchmark builds its own Rig outside the timed loop, so construction and setMode are
// not measured. After the runs, main sets two of the drawing times against their memset baselines.
struct Rig {
    vt::HeadlessPlatform platform;
    vt::Device device{platform};
    // The members are built in the order of their declaration, so the platform exists before the
    // device that refers to it.
    Rig() { device.setMode(); }
};

void BM_FillBoxWholeScreen(benchmark::State& state) {
    Rig rig;
    int c = 0;
    for (auto _ : state) {
        // The corners are inclusive, so this covers 640 x 480 pixels; the colour runs through 0 to
        // 15 and begins again.
        rig.device.fillBox(0, 0, 639, 479, c++ & 15);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillBoxWholeScreen);

void BM_MemsetScreen(benchmark::State& state) {
    // 640 x 480 bytes, one for each pixel of the filled box.
    std::vector<unsigned char> buf(307200);
    int c = 0;
    for (auto _ : state) {
        std::memset(buf.data(), c++ & 15, buf.size());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetScreen);

void BM_HorizontalLine640(benchmark::State& state) {
    Rig rig;
    int c = 0;
    for (auto _ : state) {
        // From 0 to 639 inclusive is 640 pixels, the length of the BM_Memset640 buffer.
        rig.device.drawLine(0, 200, 639, 200, c++ & 15);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HorizontalLine640);

void BM_Memset640(benchmark::State& state) {
    std::vector<unsigned char> buf(640);
    int c = 0;
    for (auto _ : state) {
        std::memset(buf.data(), c++ & 15, buf.size());
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memset640);

void BM_SetPixel(benchmark::State& state) {
    Rig rig;
    float x = 0;
    for (auto _ : state) {
        rig.device.setPixel(x, 100, 7);
        // Walks along one row and goes from 639 back to 0, so x stays on the screen.
        x = x >= 639 ? 0 : x + 1;
    }
}
BENCHMARK(BM_SetPixel);

void BM_DiagonalLine(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.device.drawLine(0, 0, 639, 479, 5);
}
BENCHMARK(BM_DiagonalLine);

void BM_PollKeyEmpty(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.device.pollKey());
}
BENCHMARK(BM_PollKeyEmpty);

void BM_ClockSeconds(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.device.clockSeconds());
}
BENCHMARK(BM_ClockSeconds);

void BM_Random(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.device.random());
}
BENCHMARK(BM_Random);

}  // namespace

int main(int argc, char** argv) {
    // The pairs are looked up by benchmark name, and a name without a result is passed over
    // silently: rename both together.
    return vt::bench::runWithRatios(argc, argv,
                                    {{"BM_FillBoxWholeScreen", "BM_MemsetScreen", 2.0},
                                     {"BM_HorizontalLine640", "BM_Memset640", 2.0}});
}
