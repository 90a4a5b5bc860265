// Flood fill, image blocks and ellipses against the plain memory operations
// they are measured by. After the usual table the run prints each ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

constexpr int kBlockW = 637, kBlockH = 106;
constexpr std::size_t kBlockPixels = static_cast<std::size_t>(kBlockW) * kBlockH;  // 67,522

// A screen full of a pattern of every attribute, and room for a strip block.
struct PatternedScreen {
    HeadlessPlatform p;
    Device d{p};
    std::vector<float> block = std::vector<float>(blockElements(kBlockW, kBlockH));
    PatternedScreen() {
        d.setMode();
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) d.mutableScreen().at(x, y) = static_cast<std::uint8_t>((x ^ y) & 15);
    }
};

void BM_FloodFillWholeScreen(benchmark::State& state) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    // Alternating paint: each fill turns a uniform screen into another one,
    // so every iteration is a whole-screen fill from the centre.
    int paint = 3;
    for (auto _ : state) {
        d.floodFill(320, 240, paint);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
        paint ^= 3;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixelCount);
}
BENCHMARK(BM_FloodFillWholeScreen);

void BM_MemsetScreen(benchmark::State& state) {
    std::vector<std::uint8_t> screen(kPixelCount);
    int value = 3;
    for (auto _ : state) {
        std::memset(screen.data(), value, screen.size());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
        value ^= 3;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixelCount);
}
BENCHMARK(BM_MemsetScreen);

void BM_CaptureAndPutCopy637x106(benchmark::State& state) {
    PatternedScreen rig;
    Device& d = rig.d;
    std::vector<float>& block = rig.block;
    for (auto _ : state) {
        d.captureBlock(1, 10, 1 + kBlockW - 1, 10 + kBlockH - 1, block);
        benchmark::DoNotOptimize(block.data());
        d.putBlock(2, 300, block, PutAction::Copy);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kBlockPixels));
}
BENCHMARK(BM_CaptureAndPutCopy637x106);

// The two halves on their own, to see where the time goes.
void BM_Capture637x106(benchmark::State& state) {
    PatternedScreen rig;
    Device& d = rig.d;
    std::vector<float>& block = rig.block;
    for (auto _ : state) {
        d.captureBlock(1, 10, 1 + kBlockW - 1, 10 + kBlockH - 1, block);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Capture637x106);

void BM_PutCopy637x106(benchmark::State& state) {
    PatternedScreen rig;
    Device& d = rig.d;
    std::vector<float>& block = rig.block;
    d.captureBlock(1, 10, 1 + kBlockW - 1, 10 + kBlockH - 1, block);
    for (auto _ : state) {
        d.putBlock(2, 300, block, PutAction::Copy);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutCopy637x106);

void BM_PutXor637x106(benchmark::State& state) {
    PatternedScreen rig;
    Device& d = rig.d;
    std::vector<float>& block = rig.block;
    d.captureBlock(1, 10, 1 + kBlockW - 1, 10 + kBlockH - 1, block);
    for (auto _ : state) {
        d.putBlock(3, 300, block, PutAction::Xor);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutXor637x106);

void BM_TwoMemcpy67522(benchmark::State& state) {
    std::vector<std::uint8_t> screen(kPixelCount, 5), buffer(kBlockPixels);
    for (auto _ : state) {
        std::memcpy(buffer.data(), screen.data() + 10 * kScreenWidth, kBlockPixels);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        std::memcpy(screen.data() + 300 * kScreenWidth, buffer.data(), kBlockPixels);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kBlockPixels));
}
BENCHMARK(BM_TwoMemcpy67522);

void BM_DrawEllipseRadius100(benchmark::State& state) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    int colour = 1;
    for (auto _ : state) {
        d.drawEllipse(320, 240, 100, colour);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
        colour = colour % 15 + 1;
    }
}
BENCHMARK(BM_DrawEllipseRadius100);

void BM_DrawArcRadius100WithAspect(benchmark::State& state) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    for (auto _ : state) {
        d.drawEllipse(320, 240, 100, 7, -0.5f, -5.5f, 0.8f);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawArcRadius100WithAspect);

// Prints the table as usual and then the ratios of each operation to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nanos_[run.benchmark_name()] = run.GetAdjustedRealTime();  // ns: the default unit
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("BM_FloodFillWholeScreen", "BM_MemsetScreen", "floodFill whole screen / memset 307,200 bytes", 5);
        ratio("BM_CaptureAndPutCopy637x106", "BM_TwoMemcpy67522",
              "captureBlock + putBlock(Copy) 637x106 / two memcpy of 67,522 bytes", 6);
        for (const char* name : {"BM_DrawEllipseRadius100", "BM_DrawArcRadius100WithAspect"})
            if (nanos_.count(name)) std::printf("%s: %.0f ns\n", name, nanos_[name]);
    }

private:
    void ratio(const std::string& op, const std::string& base, const char* what, double goal) {
        if (!nanos_.count(op) || !nanos_.count(base)) return;
        std::printf("%s: %.2fx (goal <= %.0fx)\n", what, nanos_[op] / nanos_[base], goal);
    }
    std::map<std::string, double> nanos_;
};

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vt::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
