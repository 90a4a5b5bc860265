#pragma once
// Follows every pixel of a sequence of pictures 1/60 s apart and finds, for
// every one-second window of them, how many pixels went through more than
// three flashes in it: general flashes (of luminance) and red ones, each
// counted on its own (flash_rules.h).
//
// A pixel's transitions are the changes between the turning points of its
// luminance (its redness, for red ones) that the rules count: a rise, then a
// fall, then a rise..., each as soon as it is big enough.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "device/screen.h"
#include "tools/flashes/flash_rules.h"

namespace vt::flashes {

// The pixels over the limit of flashes in one one-second window.
struct WindowArea {
    int general = 0;
    int red = 0;
};

class FlashMeter {
public:
    FlashMeter();

    // The next picture, 1/60 s after the one before; the first sets where
    // every pixel starts.
    void addFrame(std::span<const std::uint8_t, kPixelCount> pixels, const Palette& palette);
    int frames() const { return frames_; }

    // For each window of kFramesPerSecond frames that starts at a frame
    // given so far (index = its first frame), the pixels with more than
    // kMostTransitionsPerSecond transitions in it.
    std::vector<WindowArea> windowAreas() const;

private:
    // When each pixel made its last transitions of one kind, and which
    // windows it is already counted in.
    class TransitionLog {
    public:
        TransitionLog();
        void note(std::size_t pixel, std::int32_t frame);
        // Pixels over, for the window that ends at each frame.
        std::vector<int> overByWindowEnd(std::int32_t frames) const;

    private:
        static constexpr int kHeld = kMostTransitionsPerSecond;  // the ones before the latest
        std::vector<std::array<std::int32_t, kHeld>> recent_;
        std::vector<std::uint8_t> held_, next_;
        std::vector<std::int32_t> countedUntil_;  // the last window end counted
        std::vector<std::int32_t> change_;        // pixels over, by window end: its differences
    };

    void follow(std::size_t pixel, const ColourMeasure& m);
    void followLuminance(std::size_t pixel, float l);
    void followRedness(std::size_t pixel, const ColourMeasure& m);

    std::int32_t frames_ = 0;
    std::vector<std::uint8_t> attributes_;  // the last picture's
    Palette palette_{};
    std::array<ColourMeasure, 16> measures_{};

    // Luminance: the direction of the last transition (0 before the first),
    // the extreme since it, and before the first the lowest and highest seen.
    std::vector<std::int8_t> luminanceDirection_;
    std::vector<float> luminanceExtreme_, luminanceHighest_;
    // Redness: the direction of the last red transition, and the colour it
    // is measured from (the reddest since a rise, the least red since a fall).
    std::vector<std::int8_t> redDirection_;
    std::vector<ColourMeasure> redFrom_;

    TransitionLog general_, red_;
};

}  // namespace vt::flashes
