// Plays the whole show headless for many seeds, each with its own key script,
// and reports every run that does not reach the closing line cleanly. A
// developer's tool: built with the rest, never installed.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "tools/sweep/sweep.h"

namespace {

const vt::cli::Program kProgram{
    "vantorelisas-sweep", "[options]",
    "Plays the whole show headless for many seeds, through every scene.",
    "Each run that does not reach the closing line cleanly is reported on stdout,\n"
    "progress every 1000 runs on stderr, a summary at the end.\n"
    "Exit status: 0 every run passed, 1 some failed, 2 bad argument.\n"};

// Seeds are 32-bit.
constexpr long kLastSeed = 4294967295L;

}  // namespace

int main(int argc, char** argv) {
    long from = 1, count = 10000;
    long jobs = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<vt::cli::Option> options = {
        {"from", 0, "N", "the first seed (default 1)",
         [&](std::string_view v) { from = vt::cli::wholeNumber("from", v, 0, kLastSeed); }},
        {"count", 0, "N", "how many seeds (default 10000)",
         [&](std::string_view v) { count = vt::cli::wholeNumber("count", v, 0, kLastSeed + 1); }},
        {"jobs", 0, "N", "runs at the same time (default: one per processor)",
         [&](std::string_view v) { jobs = vt::cli::wholeNumber("jobs", v, 1, 1024); }},
    };
    if (const auto status = vt::cli::startProgram(kProgram, argc, argv, options)) return *status;
    std::atomic<long> next{from}, failures{0}, done{0};
    std::mutex out;
    std::vector<std::thread> workers;
    for (long j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            for (long seed; (seed = next++) < from + count;) {
                const auto outcome = vt::sweep::run(vt::sweep::planForSeed(static_cast<std::uint32_t>(seed)));
                const bool ok = outcome.finished && outcome.closingLine && outcome.fatal.empty();
                const long n = ++done;
                std::lock_guard lock(out);
                if (!ok) {
                    ++failures;
                    std::printf("seed %ld: %s\n", seed, outcome.describe().c_str());
                }
                if (n % 1000 == 0) std::fprintf(stderr, "%ld runs, %ld failed\n", n, failures.load());
            }
        });
    for (auto& w : workers) w.join();
    std::printf("%ld runs from seed %ld: %ld passed, %ld failed\n", count, from, count - failures.load(),
                failures.load());
    return failures ? 1 : 0;
}
