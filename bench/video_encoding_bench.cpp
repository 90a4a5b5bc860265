// Recording the README's show (seed 1, keys 3:a 8:a 12:a 20:a 26:Escape) as
// each kind of file, headless: the processor seconds of the whole process
// (the show, the pictures and every encoder thread) for each second of the
// show, beside the show with no recording. Goals: 12 CPU s for the .webm,
// 8 for the .mp4 (0.41 and 0.28 per show second), peak memory 200 MB.
//   build/test/bench/video_encoding_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "device/device.h"
#include "device/fatal.h"
#include "output/recorder.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "show/show.h"

namespace {

namespace fs = std::filesystem;

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The show played once, each picture handed to the recorder (if any), which
// is then finished; the show seconds it lasted.
double recordShow(const std::string& file, bool lossless) {
    vt::HeadlessPlatform::Options options;
    vt::HeadlessPlatform platform(options);
    platform.addKeys(vt::parseKeyEntries("3:a 8:a 12:a 20:a 26:Escape"));
    std::unique_ptr<vt::Recorder> recorder;
    if (!file.empty()) {
        recorder = vt::openRecorder(vt::checkOutputPath(file), {std::nullopt, 2, lossless});
        platform.frameObserver = [&](const vt::Screen& s, std::int64_t nanos) { recorder->observe(s, nanos); };
    }
    auto device = std::make_unique<vt::Device>(platform);
    auto state = std::make_unique<vt::ShowState>();
    vt::ShowHooks hooks;
    hooks.seed = 1;
    try {
        vt::runShow(*device, *state, hooks);
    } catch (const vt::ProgramEnd&) {
    }
    if (recorder) recorder->finish(platform.nowNanos());
    return static_cast<double>(platform.nowNanos()) / 1e9;
}

void BM_Record(benchmark::State& state, const char* extension, bool lossless) {
    const fs::path file =
        extension[0] ? fs::temp_directory_path() / ("vt-bench-" + std::to_string(::getpid()) + extension) : fs::path();
    double cpu = 0, show = 0;
    for (auto _ : state) {
        const double before = processorSeconds();
        show += recordShow(file.string(), lossless);
        cpu += processorSeconds() - before;
    }
    std::error_code ignored;
    if (!file.empty()) {
        state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
        fs::remove(file, ignored);
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_s_per_show_s"] = cpu / show;
}

BENCHMARK_CAPTURE(BM_Record, no_recording, "", false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Record, gif, ".gif", false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Record, mp4, ".mp4", false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Record, webm, ".webm", false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Record, lossless_mp4, ".mp4", true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Record, lossless_webm, ".webm", true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
