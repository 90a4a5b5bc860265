#include "output/video_recorder.h"

#include <algorithm>

namespace vt {

namespace {
constexpr std::int64_t kSecond = 1'000'000'000;
const std::array<YCbCr, 16> kNoColours{};  // RGB pictures take the palette's colours as they are
}  // namespace

VideoRecorder::VideoRecorder(const OutputTarget& target, const VideoFormat& format, int framesPerSecond, int scale,
                             const FileSystemCalls& calls)
    : framesPerSecond_(framesPerSecond), scale_(scale),
      encoder_(target, format, kScreenWidth * scale, kScreenHeight * scale, framesPerSecond, calls),
      colours_(encoder_.colourBudget()) {}

void VideoRecorder::writeFramesBefore(std::int64_t nanos) {
    // Frame k starts at k / fps seconds: exact in whole nanoseconds times fps.
    const auto startsBefore = [&](std::int64_t k) { return k * kSecond < nanos * framesPerSecond_; };
    while (startsBefore(encoder_.framesEncoded())) {
        if (heldIsNew_) {
            const Palette& palette = held_->palette;
            const auto& colours = encoder_.layout() == PictureLayout::Yuv420 ? colours_.of(palette) : kNoColours;
            fillVideoPicture(held_->pixels, palette, colours, scale_, encoder_.layout(), encoder_.newPicture());
            heldIsNew_ = false;
        }
        encoder_.encodeFrame();
    }
}

void VideoRecorder::observe(const Screen& screen, std::int64_t nanos) {
    if (finished_) return;
    writeFramesBefore(nanos);
    // Every operation that changes what is seen counts in `changes`.
    if (observed_ && screen.changes == held_->changes) return;
    held_->pixels = screen.pixels;
    held_->palette = screen.palette;
    held_->changes = screen.changes;
    heldIsNew_ = true;
    observed_ = true;
}

void VideoRecorder::finish(std::int64_t endNanos) {
    if (finished_) return;
    finished_ = true;
    // Even a run that ended at once shows its picture for one frame.
    writeFramesBefore(std::max<std::int64_t>(endNanos, 1));
    encoder_.finish();
}

}  // namespace vt
