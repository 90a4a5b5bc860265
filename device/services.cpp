// Clock, keyboard, tone, random numbers and number conversions.
#include <cmath>
#include <cstring>

#include "device/device.h"

namespace vt {

namespace {
constexpr double kTimerHz = 1193180.0 / 65536.0;  // the clock tick, ~18.2065 per second
constexpr double kToneStepHz = 1193180.0 / 2048.0;  // the tone timer, ~582.6 per second
constexpr float kSecondsPerDay = 86400.0f;
}  // namespace

int roundToInt(float x) {
    // The limit applies to the rounded value: -32768.5 goes to -32768, the
    // even neighbour, and 32767.5 to 32768, out of range.
    const float n = std::nearbyint(x);
    if (!(n >= -32768.0f && n <= 32767.0f)) throw FatalError(kOverflow);  // also NaN
    return static_cast<int>(n);
}

float floorToInt(float x) { return std::floor(x); }

float clockDifference(float now, float start) {
    float d = now - start;
    if (d < 0.0f) d += kSecondsPerDay;  // the reading has crossed midnight
    return d;
}

std::int32_t tickClockHundredths(double secondsSinceMidnight) {
    double s = std::fmod(secondsSinceMidnight, 86400.0);
    if (s < 0) s += 86400.0;
    const double ticks = std::floor(s * kTimerHz);
    auto h = static_cast<std::int32_t>(std::floor(ticks / kTimerHz * 100.0 + 1e-9));
    return h >= 8640000 ? 8639999 : h;
}

void Device::servicePoint() {
    if (screen_.open) platform_.offerFrame(screen_);
}

float Device::clockSeconds() {
    // Every reading is a service point, so a picture held by a busy wait is
    // seen for as long as the wait lasts.
    servicePoint();
    const long double hundredths = platform_.clockHundredths();
    return static_cast<float>(hundredths / 100.0L);
}

float Device::secondsSince(float start) { return clockDifference(clockSeconds(), start); }

void Device::frameTick() { platform_.frameTick(screen_); }

void Device::sleepSeconds(std::int32_t n) {
    servicePoint();
    if (n < 1 || n >= 131072) {
        platform_.waitForKeyDown(-1.0);
        return;
    }
    // 18n + q ticks, q = n / 5 rounded with remainders 3 and 4 going up.
    const std::int64_t q = (static_cast<std::int64_t>(n) + 2) / 5;
    const std::int64_t ticks = 18 * static_cast<std::int64_t>(n) + q;
    platform_.waitForKeyDown(static_cast<double>(ticks) / kTimerHz);
}

KeyText Device::pollKey() {
    servicePoint();
    if (auto key = platform_.takeKey()) return *key;
    return {};
}

KeyText Device::waitKey() {
    servicePoint();
    for (;;) {
        if (auto key = platform_.takeKey()) {
            // An extended key gives 0; its scan code is dropped.
            return KeyText(1, key->size() == 1 ? (*key)[0] : '\0');
        }
        platform_.waitForKeyQueued(-1.0);
    }
}

void Device::tone(int frequency, float durationTicks) {
    if (!(durationTicks >= 0.0f)) illegalFunctionCall();  // negative (or not a number)
    if (durationTicks == 0.0f) {
        platform_.silenceTones();
        return;
    }
    if (std::nearbyint(durationTicks) > 65535.0f) illegalFunctionCall();
    // 24 bits times 22 is exact in a double; a single could round the
    // product onto a half.
    const double steps = std::nearbyint(static_cast<double>(durationTicks) * 22.0);
    if (steps == 0.0) return;  // too short to sound: the show's own calls
    const auto n = static_cast<std::int64_t>(steps > 65535.0 ? 65535.0 : steps);
    const double oneStep = 1.0 / kToneStepHz;
    while (platform_.toneBacklogSeconds() > oneStep) {
        servicePoint();
        platform_.waitBriefly(oneStep);
    }
    if (frequency < 37) illegalFunctionCall();
    const std::int64_t divisor = 1193180 / frequency;
    const double hz = 1193180.0 / static_cast<double>(divisor);
    platform_.queueTone(hz, static_cast<double>(n + n / 2) / kToneStepHz);
}

float Device::random() {
    randomState_ = (randomState_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<float>(randomState_) / 16777216.0f;
}

void Device::seedRandom(double value) {
    unsigned char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);  // little-endian on every target we build for
    const std::uint32_t w4 = bytes[4] | (static_cast<std::uint32_t>(bytes[5]) << 8);
    const std::uint32_t w6 = bytes[6] | (static_cast<std::uint32_t>(bytes[7]) << 8);
    randomState_ = (randomState_ & 0xFFu) | ((w4 ^ w6) << 8);
}

void Device::endProgram() {
    closeScreen();
    throw ProgramEnd{0};
}

}  // namespace vt
