/*
 * Passes the show's pictures, clock readings, key polls and waits on to the show clock, calling
 * enter() first each time, so that a backend's hook has run before the clock acts or its answer is
 * taken.
 */
#include "platform/clocked_platform.h"

namespace vt {

void ClockedPlatform::offerFrame(const Screen& screen) {
    enter();
    clock_.offer(screen);
}

std::int32_t ClockedPlatform::clockHundredths() {
    enter();
    return clock_.readClock();
}

void ClockedPlatform::frameTick(const Screen& screen) {
    enter();
    clock_.frameTick(screen);
}

std::optional<KeyText> ClockedPlatform::takeKey() {
    enter();
    return clock_.takeKey();
}

bool ClockedPlatform::waitForKeyQueued(double seconds) {
    enter();
    return clock_.waitForKeyQueued(seconds);
}

bool ClockedPlatform::waitForKeyDown(double seconds) {
    enter();
    return clock_.waitForKeyDown(seconds);
}

void ClockedPlatform::waitBriefly(double seconds) {
    enter();
    clock_.waitBriefly(seconds);
}

}  // namespace vt
