// The least that showing the automatic show's pictures in a window costs
// this machine: the show is played headless first, each changed picture's
// moment and changed pixels kept; then those pictures alone are replayed at
// their moments on one thread into SDL's window surface, compared, converted
// and handed to SDL the way the window's presenter does. No show runs beside
// it, no picture is handed between threads, no tone plays. The processor
// time it prints is a floor under what `tools/measure-window-cpu.sh --auto`
// measures for the whole show on the same display.
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/release/vantorelisas-window-floor
// A developer's tool, built with the rest and never installed.
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "device/device.h"
#include "platform/automatic_show.h"
#include "platform/frame_snapshot.h"
#include "platform/headless.h"
#include "show/show.h"
#include "window/frame.h"

namespace vt {
namespace {

// One changed picture: its moment, its palette, and the runs of its pixels
// that differ from the picture before (groups of eight, as the window
// compares them), their new values in `bytes`.
struct Change {
    std::int64_t nanos = 0;
    Palette palette{};
    struct Run {
        int y, x0, x1;
    };
    std::vector<Run> runs;
    std::vector<std::uint8_t> bytes;
};

const cli::Program kProgram{
    "vantorelisas-window-floor", "[options]",
    "Replays the automatic show's pictures alone into a window, on one thread, and prints the processor time.",
    "The show is played headless first; then only its changed pictures are shown, each at its moment,\n"
    "through SDL's window surface at twice the size, as the window shows them on X11 (DISPLAY).\n"
    "Exit status: 0 shown, 1 no window, 2 bad argument.\n"};

std::vector<Change> automaticShowChanges(long seed) {
    std::vector<Change> changes;
    auto last = std::make_unique<FrameSnapshot>();
    bool first = true;
    HeadlessPlatform platform;
    platform.addKeys(automaticShowKeys());
    platform.frameObserver = [&](const Screen& s, std::int64_t nanos) {
        if (!first && s.pixels == last->pixels && s.palette == last->palette) return;
        Change c;
        c.nanos = nanos;
        c.palette = s.palette;
        constexpr int kGroup = 8;
        for (int y = 0; y < kScreenHeight; ++y) {
            const std::uint8_t* before = last->pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
            const std::uint8_t* after = s.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
            for (int x = 0; x < kScreenWidth;) {
                if (!first && std::memcmp(before + x, after + x, kGroup) == 0) {
                    x += kGroup;
                    continue;
                }
                int x1 = x + kGroup;
                while (x1 < kScreenWidth && (first || std::memcmp(before + x1, after + x1, kGroup) != 0)) x1 += kGroup;
                c.runs.push_back({y, x, x1});
                c.bytes.insert(c.bytes.end(), after + x, after + x1);
                x = x1;
            }
        }
        changes.push_back(std::move(c));
        last->pixels = s.pixels;
        last->palette = s.palette;
        first = false;
    };
    auto device = std::make_unique<Device>(platform);
    auto state = std::make_unique<ShowState>();
    ShowHooks hooks;
    hooks.seed = static_cast<double>(seed);
    try {
        runShow(*device, *state, hooks);
    } catch (const ProgramEnd&) {
    }
    return changes;
}

double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

timespec after(const timespec& start, std::int64_t nanos) {
    const std::int64_t total = static_cast<std::int64_t>(start.tv_nsec) + nanos;
    timespec t{};
    t.tv_sec = start.tv_sec + static_cast<time_t>(total / 1'000'000'000);
    t.tv_nsec = static_cast<long>(total % 1'000'000'000);
    return t;
}

int replay(long seed) {
    const std::vector<Change> changes = automaticShowChanges(seed);
    if (changes.empty()) return 1;

    // As the window's presenter asks: SDL's window surface, no GL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const double startCpu = processorSeconds();
    // SDL's window surface as the window uses it is X11's: elsewhere SDL has
    // none, or one that shows nothing.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "vantorelisas-window-floor: no X display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Vantorelisas floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          2 * kScreenWidth, 2 * kScreenHeight, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "vantorelisas-window-floor: %s\n", SDL_GetError());
        return 1;
    }
    // The conversion writes 0x??RRGGBB straight into the surface, as the window's does.
    if (surface->format->format != SDL_PIXELFORMAT_RGB888 && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        std::fprintf(stderr, "vantorelisas-window-floor: the window surface is %s, not 32-bit RGB\n",
                     SDL_GetPixelFormatName(surface->format->format));
        return 1;
    }
    const PictureRect r = pictureRect(surface->w, surface->h);

    auto next = std::make_unique<FrameSnapshot>();
    auto shown = std::make_unique<FrameSnapshot>();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const double shownCpu = processorSeconds();
    const std::int64_t base = changes.front().nanos;
    std::size_t areas = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        const std::uint8_t* bytes = c.bytes.data();
        for (const Change::Run& span : c.runs) {
            const auto n = static_cast<std::size_t>(span.x1 - span.x0);
            std::memcpy(next->pixels.data() + static_cast<std::ptrdiff_t>(span.y) * kScreenWidth + span.x0, bytes, n);
            bytes += n;
        }
        next->palette = c.palette;
        const timespec due = after(start, c.nanos - base);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        std::vector<SDL_Rect> rects;
        if (i == 0) {
            convertRows(*next, static_cast<std::uint32_t*>(surface->pixels), surface->pitch, r, 0, kScreenHeight);
            *shown = *next;
            rects.push_back({r.x, r.y, r.w, r.h});
        } else {
            for (const PictureRect& a :
                 convertChanges(*shown, *next, static_cast<std::uint32_t*>(surface->pixels), surface->pitch, r)) {
                const PictureRect o = outputArea(r, a);
                rects.push_back({o.x, o.y, o.w, o.h});
            }
        }
        areas += rects.size();
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double cpu = processorSeconds() - startCpu;
    const double wall = static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
    SDL_DestroyWindow(window);
    SDL_Quit();
    std::printf("%zu pictures, %zu areas handed to SDL, over %.2f s: %.3f s of processor time from SDL's start "
                "(%.3f s from the first picture), %.1f %% of one core\n",
                changes.size(), areas, wall, cpu, cpu - (shownCpu - startCpu), 100 * cpu / wall);
    return 0;
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
    long seed = 1;
    const std::vector<vt::cli::Option> options = {
        {"seed", 0, "N", "the show's seed (default 1)",
         [&](std::string_view v) { seed = vt::cli::wholeNumber("seed", v, 0, 2147483647L); }},
    };
    if (const auto status = vt::cli::startProgram(vt::kProgram, argc, argv, options)) return *status;
    return vt::replay(seed);
}
