#pragma once
// A benchmark main that also prints, for named pairs, the ratio of a
// benchmark's time to its baseline measured in the same run, and the goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vt::bench {

struct RatioGoal {
    std::string measured, baseline;
    double goal;  // at most this many times the baseline; 0: shown for information
};

struct TimeGoal {
    std::string measured;
    double maxMilliseconds;
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times_;
};

inline int runWithRatios(int argc, char** argv, const std::vector<RatioGoal>& goals,
                         const std::vector<TimeGoal>& timeGoals = {}) {
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-34s %-30s %8s %6s\n", "measured", "baseline", "ratio", "goal");
    for (const auto& g : goals) {
        auto m = reporter.times_.find(g.measured), b = reporter.times_.find(g.baseline);
        if (m == reporter.times_.end() || b == reporter.times_.end() || b->second <= 0) continue;
        const double ratio = m->second / b->second;
        if (g.goal > 0)
            std::printf("%-34s %-30s %8.2f %5.1fx %s\n", g.measured.c_str(), g.baseline.c_str(), ratio, g.goal,
                        ratio <= g.goal ? "met" : "MISSED");
        else
            std::printf("%-34s %-30s %8.2f      -\n", g.measured.c_str(), g.baseline.c_str(), ratio);
    }
    for (const auto& g : timeGoals) {
        auto m = reporter.times_.find(g.measured);
        if (m == reporter.times_.end()) continue;
        // Reported times are in the benchmark's own unit; ours use milliseconds.
        const double ms = m->second;
        std::printf("%-34s %8.2f ms, goal at most %.1f ms: %s\n", g.measured.c_str(), ms, g.maxMilliseconds,
                    ms <= g.maxMilliseconds ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace vt::bench
