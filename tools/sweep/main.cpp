// Plays the whole show headless for many seeds, each with its own key script,
// and reports every run that does not reach the closing line cleanly.
// Usage: vantorelisas-sweep [--from N] [--count N] [--jobs N]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/sweep/sweep.h"

int main(int argc, char** argv) {
    long from = 1, count = 10000;
    long jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> long {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vantorelisas-sweep: %s needs a number\n", a.c_str());
                std::exit(2);
            }
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (!end || *end || v < 0) {
                std::fprintf(stderr, "vantorelisas-sweep: bad value for %s: %s\n", a.c_str(), argv[i]);
                std::exit(2);
            }
            return v;
        };
        if (a == "--from") from = value();
        else if (a == "--count") count = value();
        else if (a == "--jobs") jobs = std::max(1L, value());
        else {
            std::fprintf(stderr, "usage: vantorelisas-sweep [--from N] [--count N] [--jobs N]\n");
            return 2;
        }
    }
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
