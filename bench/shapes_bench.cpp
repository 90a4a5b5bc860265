// Flood fill, image blocks and ellipses against the plain memory operations
// they are measured by. After the usual table the run prints each ratio.
#include <cstring>
#include <vector>

#include "bench/ratio_report.h"

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

// Measures flood fill, block capture and put, and ellipses on a headless device, with memset and
// memcpy over as many pixels as baselines. The block benchmarks share one block size and start
// from the same patterned screen, so their times can be compared with each other. In each loop the
// compiler is kept from dropping or delaying the writes to memory. At the end main relates the
// fill to memset, and capture plus put to two memcpy calls.
constexpr int kBlockW = 637, kBlockH = 106;
constexpr std::size_t kBlockPixels = static_cast<std::size_t>(kBlockW) * kBlockH;  // 67,522

// A screen full of a pattern of every attribute, and room for a strip block.
struct PatternedScreen {
    HeadlessPlatform p;
    Device d{p};
    // Sized once for the largest block used here, so the loops do not have to allocate it.
    std::vector<float> block = std::vector<float>(blockElements(kBlockW, kBlockH));
    PatternedScreen() {
        d.setMode();
        // The low four bits of x ^ y give the attribute: at x = 5, y = 3 it is 6. Any 16
        // neighbouring pixels from a multiple of 16 on hold all 16 values.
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
        // Goes 3, 0, 3, 0. With the same paint twice, the fill would meet a screen that already
        // has its colour.
        paint ^= 3;
    }
    // Counts one byte for each pixel, as the memset baseline does, so the two throughputs can be
    // compared.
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
        // The same two values in turn as in the flood fill.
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
        // The corners are inclusive, hence the - 1: columns 1 to 637 and rows 10 to 115.
        d.captureBlock(1, 10, 1 + kBlockW - 1, 10 + kBlockH - 1, block);
        benchmark::DoNotOptimize(block.data());
        // The copy lands on rows 300 to 405, clear of the captured rows, so each iteration
        // captures the same pixels.
        d.putBlock(2, 300, block, PutAction::Copy);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
    }
    // Twice the block, since each pixel is moved once into the block and once back to the screen.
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
    // Captured once before the loop, so that only the put is timed.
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
        // Xor with the same block twice restores the screen, so it alternates between two
        // pictures. From column 3, the 637 columns end at 639.
        d.putBlock(3, 300, block, PutAction::Xor);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutXor637x106);

void BM_TwoMemcpy67522(benchmark::State& state) {
    std::vector<std::uint8_t> screen(kPixelCount, 5), buffer(kBlockPixels);
    for (auto _ : state) {
        // Copies the block's pixel count as one unbroken run from the start of row 10, without the
        // step from row to row that a real block needs.
        std::memcpy(buffer.data(), screen.data() + 10 * kScreenWidth, kBlockPixels);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        // The second run starts at row 300, the row where the copied block is put.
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
        // Runs through 1 to 15 and back to 1 (15 % 15 + 1), so colour 0 is never drawn.
        colour = colour % 15 + 1;
    }
}
BENCHMARK(BM_DrawEllipseRadius100);

void BM_DrawArcRadius100WithAspect(benchmark::State& state) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    for (auto _ : state) {
        // The same centre and radius as the plain ellipse above, so the difference between the two
        // times comes from the angles and the aspect.
        d.drawEllipse(320, 240, 100, 7, -0.5f, -5.5f, 0.8f);
        benchmark::DoNotOptimize(d.screen().pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawArcRadius100WithAspect);

}  // namespace
}  // namespace vt

// Each ratio to its baseline measured in the same run; with
// --benchmark_repetitions=N --benchmark_report_aggregates_only=true, of the medians.
int main(int argc, char** argv) {
    // Only these two pairs have a goal, at most three times the baseline; the other benchmarks
    // appear in the usual table alone.
    return vt::bench::runWithRatios(
        argc, argv,
        {{"BM_FloodFillWholeScreen", "BM_MemsetScreen", 3.0}, {"BM_CaptureAndPutCopy637x106", "BM_TwoMemcpy67522", 3.0}});
}
