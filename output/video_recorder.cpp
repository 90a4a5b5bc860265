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

void VideoRecorder::writeShownAt(std::int64_t moment) {
    const Palette& palette = shown_->palette;
    const auto& colours = encoder_.layout() == PictureLayout::Yuv420 ? colours_.of(palette) : kNoColours;
    fillVideoPicture(shown_->pixels, palette, colours, scale_, encoder_.layout(), encoder_.newPicture());
    encoder_.encodeFrame(moment);
    shownAt_ = moment;
}

void VideoRecorder::writeFramesBefore(std::int64_t nanos) {
    // Moment k is k / fps seconds: exact in whole nanoseconds times fps.
    const std::int64_t scaled = nanos * framesPerSecond_;
    if (nextMoment_ * kSecond >= scaled) return;
    if (heldIsNew_) {
        heldIsNew_ = false;
        if (encoder_.framesEncoded() == 0 || !held_->looksLike(*shown_)) {
            *shown_ = *held_;
            writeShownAt(nextMoment_);
        }
    }
    // The first moment at or after `nanos`.
    nextMoment_ = (scaled + kSecond - 1) / kSecond;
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

void VideoRecorder::advanceTo(std::int64_t nanos) {
    if (!finished_) writeFramesBefore(nanos);
}

void VideoRecorder::finish(std::int64_t endNanos) {
    if (finished_) return;
    finished_ = true;
    // Even a run that ended at once shows its picture for one frame.
    writeFramesBefore(std::max<std::int64_t>(endNanos, 1));
    // The last picture once more at the last moment: players and tools that
    // give a file's last frame a duration of their own (one frame's, as
    // FFmpeg does) still hold it to the end.
    if (shownAt_ < nextMoment_ - 1) writeShownAt(nextMoment_ - 1);
    encoder_.finish(nextMoment_);
}

}  // namespace vt
