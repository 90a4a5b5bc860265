// Checks every whole number drawEllipse derives against its exact value:
// r45 of every radius, f of every aspect with three decimals up to 100, and
// the position of every angle with four decimals on every radius up to
// --radii (300 by default). Prints what it checked and every mismatch;
// exit status 1 if there was one, 2 for a bad argument.
// A developer's tool, built with the rest and never installed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "device/ellipse_geometry.h"
#include "tools/ellipse_rounding/reference.h"

namespace {

// The last angle, 6.2831, is the largest with four decimals below 2 pi (6.28318...). Times
// 1.2732395 it gives 7.9999, so the reference's table index k goes no higher than 7 here.
constexpr int kAngles = 62832;  // 0.0000 .. 6.2831

const vt::cli::Program kProgram{
    "ellipse-rounding-check", "[options]",
    "Checks every whole number drawEllipse derives against its exact value.",
    "Prints what it checked and every mismatch.\n"
    "Exit status: 0 no mismatch, 1 a mismatch, 2 bad argument.\n"};

// Each worker fills one of its own without locking and adds it to the shared total at the end. At
// the top radius, 32767 x 62832 = 2,058,816,144 pairs still fit a 32-bit long.
struct PositionTally {
    long pairs = 0, mismatches = 0, undecided = 0;
    // Starts above the largest possible margin, 0.5, so the first pair replaces it.
    long double closest = 1.0L;  // smallest margin from a half seen
};

}  // namespace

int main(int argc, char** argv) {
    long radii = 300, jobs = 4;
    const std::vector<vt::cli::Option> options = {
        {"radii", 0, "N", "check angle positions on every radius up to N (default 300)",
         [&](std::string_view v) { radii = vt::cli::wholeNumber("radii", v, 1, 32767); }},
        {"jobs", 0, "N", "threads to check with (default 4)",
         [&](std::string_view v) { jobs = vt::cli::wholeNumber("jobs", v, 1, 64); }},
    };
    // The option callbacks write to radii and jobs, so neither may be read before this call.
    if (const auto status = vt::cli::startProgram(kProgram, argc, argv, options)) return *status;
    const auto started = std::chrono::steady_clock::now();
    long failures = 0;

    long r45Wrong = 0;
    for (int r = 1; r <= 32767; ++r) {
        if (vt::eighthLength(r) == vt::reference::eighthLength(r)) continue;
        ++r45Wrong;
        std::printf("r45 of radius %d: %d, exact %d\n", r, vt::eighthLength(r), vt::reference::eighthLength(r));
    }
    std::printf("r45: 32767 radii, %ld wrong\n", r45Wrong);
    failures += r45Wrong;

    long fWrong = 0;
    for (int i = 1; i <= 100000; ++i) {
        // Both sides get this same single, so the rounding of i / 1000 itself cannot show up as a
        // mismatch.
        const float aspect = static_cast<float>(i) / 1000.0f;
        const vt::AspectFactor got = vt::aspectFactor(aspect);
        const int want = vt::reference::aspectFactor(aspect);
        // f alone does not tell an aspect from its inverse: 0.5 gives 0.5 * 256 = 128 and 2.0
        // gives 256 / 2 = 128. So the axis is compared too; exactly 1.0 (i = 1000) belongs to y.
        if (got.f == want && got.onX == (i > 1000)) continue;
        ++fWrong;
        std::printf("f of aspect %.3f: %d on %s, exact %d\n", static_cast<double>(aspect), got.f, got.onX ? "x" : "y",
                    want);
    }
    std::printf("f: 100000 aspects 0.001 .. 100.000, %ld wrong\n", fWrong);
    failures += fWrong;

    // Radii are dealt out to the workers one at a time.
    std::atomic<long> nextRadius{1};
    // Guards total and keeps the workers' mismatch lines apart.
    std::mutex mutex;
    PositionTally total;
    std::vector<std::thread> workers;
    for (long w = 0; w < jobs; ++w) {
        workers.emplace_back([&] {
            PositionTally mine;
            // The atomic increment gives a radius to one worker only. Every worker stops on its
            // first number past radii: with 300 radii and 4 jobs the counter ends at 305.
            for (long r; (r = nextRadius++) <= radii;) {
                // The device's own r45 goes into its positions while the reference works out its
                // own, so a wrong r45 can show up here as well.
                const int ri = static_cast<int>(r), r45 = vt::eighthLength(ri);
                for (int i = 0; i < kAngles; ++i) {
                    const float theta = static_cast<float>(i) / 10000.0f;
                    const vt::reference::Position want = vt::reference::anglePosition(theta, ri);
                    ++mine.pairs;
                    mine.closest = std::min(mine.closest, want.margin);
                    // So near a half, the long double error could tip the rounding either way, so
                    // there is no certain value to compare with. The pair stays in the count of
                    // pairs.
                    if (want.margin <= vt::reference::kDecisiveMargin) {
                        ++mine.undecided;
                        continue;
                    }
                    const int got = vt::anglePosition(theta, ri, r45);
                    if (got == want.value) continue;
                    ++mine.mismatches;
                    const std::lock_guard lock(mutex);
                    std::printf("position of %.4f on radius %d: %d, exact %d\n", static_cast<double>(theta), ri, got,
                                want.value);
                }
            }
            const std::lock_guard lock(mutex);
            total.pairs += mine.pairs;
            total.mismatches += mine.mismatches;
            total.undecided += mine.undecided;
            total.closest = std::min(total.closest, mine.closest);
        });
    }
    // The workers use this function's locals by reference, so they must end before it returns.
    // After the joins total can be read without the lock.
    for (auto& w : workers) w.join();
    std::printf("positions: %ld angles x radii 1 .. %ld = %ld pairs, %ld wrong, %ld too near a half to decide, "
                "nearest %.3Le from a half\n",
                static_cast<long>(kAngles), radii, total.pairs, total.mismatches, total.undecided, total.closest);
    // An undecided pair was not verified, so it fails the run like a mismatch.
    failures += total.mismatches + total.undecided;

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s in %.1f s\n", failures ? "FAILED" : "all exact", seconds);
    return failures ? 1 : 0;
}
