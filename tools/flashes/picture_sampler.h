#pragma once
// The pictures of a run as a viewer sees them at 60 frames a second, as the
// video recordings take them: frame k is the picture last handed to the
// display at a show time at or before k / 60 s (black before the first), and
// frames follow until the run ends.
#include <array>
#include <cstdint>
#include <memory>

#include "device/screen.h"
#include "tools/flashes/flash_meter.h"
#include "tools/headless/runner.h"

namespace vt::flashes {

class PictureSampler : public headless::PictureWatcher {
public:
    explicit PictureSampler(FlashMeter& meter) : meter_(meter) {}

    void observe(const Screen& screen, std::int64_t nanos) override;
    void finish(std::int64_t endNanos) override;

private:
    // Gives the meter the held picture for every frame that starts before `nanos`.
    void sampleBefore(std::int64_t nanos);

    struct Picture {
        std::array<std::uint8_t, kPixelCount> pixels{};
        Palette palette = defaultPalette();
        std::uint64_t changes = 0;
    };
    FlashMeter& meter_;
    std::unique_ptr<Picture> held_ = std::make_unique<Picture>();
    bool observed_ = false;
    bool finished_ = false;
};

}  // namespace vt::flashes
