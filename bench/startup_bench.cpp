// Start-up of the headless runner, the preparation included, against the
// same objects without any recording code: one whole show of the seed sweep.
// Each iteration starts the program and waits for it; its own CPU time and
// peak memory are counters. Goal: the runner within 1.5 times the sweep.
//   --also-headless=PROGRAM   time another build of the runner beside it
//                             (shown for information; may be repeated)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio_report.h"

extern char** environ;

namespace {

// The runner's start: preparation done, the title's first picture handed over.
const std::vector<std::string> kHeadlessArgs = {"--seed", "1", "--until", "0.001"};
// The README's whole show, without outputs: another show than the sweep's
// (whose keys react to it), so its ratio is for information.
const std::vector<std::string> kHeadlessShowArgs = {"--seed", "1", "--keys", "3:a 8:a 12:a 20:a 26:Escape"};
const std::vector<std::string> kSweepArgs = {"--count", "1", "--jobs", "1"};

struct ChildCost {
    double cpuSeconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

ChildCost runOnce(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildCost cost;
    if (rc != 0) return cost;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return cost;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    cost.peakKiB = usage.ru_maxrss;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

void timeProgram(benchmark::State& state, const std::string& program, const std::vector<std::string>& args) {
    double cpu = 0;
    long peak = 0;
    for (auto _ : state) {
        const ChildCost cost = runOnce(program, args);
        if (!cost.ok) {
            state.SkipWithError(("cannot run " + program).c_str());
            return;
        }
        cpu += cost.cpuSeconds;
        peak = std::max(peak, cost.peakKiB);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3 / static_cast<double>(state.iterations()));
    state.counters["peak_MiB"] = benchmark::Counter(static_cast<double>(peak) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> others;
    std::vector<char*> rest;
    constexpr std::string_view kAlso = "--also-headless=";
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kAlso)) {
            others.emplace_back(arg.substr(kAlso.size()));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    const auto timed = [](const char* name, std::string program, std::vector<std::string> args) {
        benchmark::RegisterBenchmark(name, [program, args](benchmark::State& s) { timeProgram(s, program, args); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
    };
    timed("BM_HeadlessStartUp", VT_HEADLESS_PROGRAM, kHeadlessArgs);
    timed("BM_HeadlessWholeShow", VT_HEADLESS_PROGRAM, kHeadlessShowArgs);
    timed("BM_SweepOneShow", VT_SWEEP_PROGRAM, kSweepArgs);
    std::vector<vt::bench::RatioGoal> goals = {{"BM_HeadlessStartUp", "BM_SweepOneShow", 1.5},
                                               {"BM_HeadlessWholeShow", "BM_SweepOneShow", 0}};
    std::vector<std::string> names;
    for (std::size_t k = 0; k < others.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        names.push_back("BM_OtherHeadlessStartUp" + n);
        names.push_back("BM_OtherHeadlessWholeShow" + n);
    }
    for (std::size_t k = 0; k < others.size(); ++k) {
        std::printf("%s, %s: %s\n", names[2 * k].c_str(), names[2 * k + 1].c_str(), others[k].c_str());
        timed(names[2 * k].c_str(), others[k], kHeadlessArgs);
        timed(names[2 * k + 1].c_str(), others[k], kHeadlessShowArgs);
        goals.push_back({names[2 * k], "BM_SweepOneShow", 0});
        goals.push_back({names[2 * k + 1], "BM_SweepOneShow", 0});
    }
    return vt::bench::runWithRatios(restCount, rest.data(), goals);
}
