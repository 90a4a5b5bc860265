#pragma once
// What every backend shares: the show's clock, keys, waits and pictures are
// the show clock's (show_clock.h). A backend that plays in real time holds it
// to its clock through a ShowPacer and starts that clock, or ends the show,
// in enter(), which runs before each of these calls.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/show_clock.h"

namespace vt {

class ClockedPlatform : public Platform {
public:
    ClockedPlatform(const ClockedPlatform&) = delete;
    ClockedPlatform& operator=(const ClockedPlatform&) = delete;

    void offerFrame(const Screen& screen) override;
    void beginFrameLoop() noexcept override { clock_.beginFrameLoop(); }
    void endFrameLoop() noexcept override { clock_.endFrameLoop(); }
    std::int32_t clockHundredths() override;
    void frameTick(const Screen& screen) override;
    std::optional<KeyText> takeKey() override;
    bool waitForKeyQueued(double seconds) override;
    bool waitForKeyDown(double seconds) override;
    void waitBriefly(double seconds) override;

    std::int64_t nowNanos() const { return clock_.nowNanos(); }  // since the show started
    // The live keys the show took, with their show times, and the time of day
    // it started at: what replays it.
    const std::vector<ScriptedKey>& admittedKeys() const { return clock_.admittedKeys(); }
    double startSecondsSinceMidnight() const { return clock_.startSecondsSinceMidnight(); }
    // Keys due while the queue was full, and so never read.
    std::uint64_t droppedKeys() const { return clock_.droppedKeys(); }

protected:
    explicit ClockedPlatform(ShowClock::Options options, ShowPacer* pacer = nullptr) : clock_(options, pacer) {}

    virtual void enter() {}

    ShowClock clock_;
};

}  // namespace vt
