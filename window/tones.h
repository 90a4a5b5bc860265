#pragma once
// Square-wave tones through SDL audio, for the show thread. The audio device
// is opened with the first tone queued; without one the tones are silent but
// still take their time.
#include <SDL.h>

#include <chrono>

namespace vt {

class SdlTones {
public:
    SdlTones() = default;
    ~SdlTones() { close(); }
    SdlTones(const SdlTones&) = delete;
    SdlTones& operator=(const SdlTones&) = delete;

    // Seconds of queued and sounding tone still to play.
    double backlogSeconds() const;
    void queue(double frequencyHz, double seconds);
    void silence();
    // Once the show thread has ended, before SDL quits.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    void open();

    bool tried_ = false;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    Clock::time_point end_{};  // when the queued tones end, device or not
};

}  // namespace vt
