#include "tools/flashes/picture_sampler.h"

#include <algorithm>

namespace vt::flashes {

void PictureSampler::sampleBefore(std::int64_t nanos) {
    // Frame k starts at k / 60 s: exact in whole nanoseconds times 60.
    while (static_cast<std::int64_t>(meter_.frames()) * kNanosPerSecond < nanos * kFramesPerSecond) {
        meter_.addFrame(held_->pixels, held_->palette);
    }
}

void PictureSampler::observe(const Screen& screen, std::int64_t nanos) {
    if (finished_) return;
    sampleBefore(nanos);
    // Every operation that changes what is seen counts in `changes`.
    if (observed_ && screen.changes == held_->changes) return;
    held_->pixels = screen.pixels;
    held_->palette = screen.palette;
    held_->changes = screen.changes;
    observed_ = true;
}

void PictureSampler::finish(std::int64_t endNanos) {
    if (finished_) return;
    finished_ = true;
    sampleBefore(std::max<std::int64_t>(endNanos, 1));
}

}  // namespace vt::flashes
