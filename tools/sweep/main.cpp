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
#include "cli/reduce_flashing.h"
#include "platform/automatic_show.h"
#include "tools/sweep/sweep.h"

namespace {

const vt::cli::Program kProgram{
    "vantorelisas-sweep", "[options]",
    "Plays the whole show headless for many seeds, through every scene.",
    "Each run that does not reach the closing line cleanly is reported on stdout,\n"
    "progress every 1000 runs on stderr, a summary at the end. With --auto, the\n"
    "summary also gives the automatic show's smallest margins: how long each scene\n"
    "had run when its key came, and how long the horns stood before the last key.\n"
    "Exit status: 0 every run passed, 1 some failed, 2 bad argument.\n"};

// Seeds are 32-bit.
constexpr long kLastSeed = 4294967295L;

// The smallest of every run's margins so far; nothing once one was missing.
struct WorstMargins {
    // One entry per key of the automatic script, in its order, so that print() can pair entry i
    // with script[i].
    std::vector<std::optional<double>> sceneRunBeforeKey;
    std::optional<double> hornsBeforeEnd;
    // Tells "no run added yet" from "a margin was missing", since both leave the optionals empty.
    bool any = false;

    // A missing margin sticks. Margins of 4.0, 3.5 and 5.0 leave 3.5; if the next one is missing,
    // `worst` becomes empty, and a later 2.0 cannot fill it again because the comparison needs a
    // value there. `first` lets the opening run in, which an empty `worst` would otherwise refuse.
    static void keepLeast(std::optional<double>& worst, const std::optional<double>& m, bool first) {
        if (first || !m || (worst && *m < *worst)) worst = m;
    }
    void add(const vt::sweep::AutomaticMargins& m) {
        sceneRunBeforeKey.resize(m.sceneRunBeforeKey.size());
        for (std::size_t i = 0; i < m.sceneRunBeforeKey.size(); ++i)
            keepLeast(sceneRunBeforeKey[i], m.sceneRunBeforeKey[i], !any);
        keepLeast(hornsBeforeEnd, m.hornsBeforeEnd, !any);
        any = true;
    }
    static std::string text(const std::optional<double>& v) { return v ? std::to_string(*v) + " s" : "MISSING"; }
    void print() const {
        const auto script = vt::automaticShowScript();
        for (std::size_t i = 0; i < sceneRunBeforeKey.size() && i < script.size(); ++i)
            std::printf("key %zu, in %s: the scene had run at least %s\n", i + 1, script[i].scene,
                        text(sceneRunBeforeKey[i]).c_str());
        std::printf("the horns stood at least %s before the last key\n", text(hornsBeforeEnd).c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    long from = 1, count = 10000;
    // hardware_concurrency() may return 0 when the number is unknown, and with no worker no seed
    // would be played.
    long jobs = std::max(1u, std::thread::hardware_concurrency());
    bool automatic = false, reduceFlashing = false;
    const std::vector<vt::cli::Option> options = {
        {"from", 0, "N", "the first seed (default 1)",
         [&](std::string_view v) { from = vt::cli::wholeNumber("from", v, 0, kLastSeed); }},
        {"count", 0, "N", "how many seeds (default 10000)",
         [&](std::string_view v) { count = vt::cli::wholeNumber("count", v, 0, kLastSeed + 1); }},
        {"jobs", 0, "N", "runs at the same time (default: one per processor)",
         [&](std::string_view v) { jobs = vt::cli::wholeNumber("jobs", v, 1, 1024); }},
        {"auto", 0, nullptr,
         "play the automatic show, started at a time of day that varies with the seed, and check that every "
         "scene runs its course before the next key",
         [&](std::string_view) { automatic = true; }},
        vt::cli::reduceFlashingOption(reduceFlashing),
    };
    // The option callbacks write into the locals above, so their values count only after this
    // call; a returned status ends the program before any worker starts.
    if (const auto status = vt::cli::startProgram(kProgram, argc, argv, options)) return *status;
    std::atomic<long> next{from}, failures{0}, done{0};
    std::mutex out;
    WorstMargins worst;
    std::vector<std::thread> workers;
    for (long j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            // The atomic increment hands each number to one worker. From 1 with a count of 3,
            // seeds 1, 2 and 3 are played; a worker that draws 4 or more stops.
            for (long seed; (seed = next++) < from + count;) {
                const auto s = static_cast<std::uint32_t>(seed);
                auto plan = automatic ? vt::sweep::automaticPlanForSeed(s) : vt::sweep::planForSeed(s);
                plan.reduceFlashing = reduceFlashing;
                const auto outcome = vt::sweep::run(plan);
                std::vector<std::string> faults;
                if (automatic) faults = vt::sweep::automaticShowFaults(outcome);
                const bool ok = outcome.finished && outcome.closingLine && outcome.fatal.empty() && faults.empty();
                // Counted before the lock: each run gets its own n, so each thousandth is reported
                // once, though progress lines may come slightly out of order.
                const long n = ++done;
                // Guards `worst` and keeps the lines of one failed run together. The run itself is
                // played before the lock is taken, or the workers would have to take turns.
                std::lock_guard lock(out);
                // Failed runs count too, so a key that came in the wrong scene turns its margin to
                // MISSING.
                if (automatic) worst.add(vt::sweep::automaticMargins(outcome));
                if (!ok) {
                    ++failures;
                    std::printf("seed %ld: %s\n", seed, outcome.describe().c_str());
                    for (const auto& f : faults) std::printf("  %s\n", f.c_str());
                }
                if (n % 1000 == 0) std::fprintf(stderr, "%ld runs, %ld failed\n", n, failures.load());
            }
        });
    // Once all workers are joined, `worst` and the counters can be read without the lock.
    for (auto& w : workers) w.join();
    std::printf("%ld runs from seed %ld: %ld passed, %ld failed\n", count, from, count - failures.load(),
                failures.load());
    if (automatic && worst.any) worst.print();
    return failures ? 1 : 0;
}
