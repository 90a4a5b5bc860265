/*
 * Makes each tone as 16-bit mono samples and appends them to SDL's audio queue. Alongside, end_
 * tracks on the steady clock when the tones would be over, which is what backlogSeconds() goes by
 * when there is no device.
 */
#include "window/tones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vt {

void SdlTones::open() {
    // Set before anything can fail, so a failed opening is not tried again with each tone.
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return;  // no device: tones stay silent
    // The device may run at another rate than asked, but format and channel count are kept, so a
    // sample is two bytes: at 44100 Hz, 88200 queued bytes are one second.
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
}

double SdlTones::backlogSeconds() const {
    if (device_ != 0) return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (2.0 * static_cast<double>(rate_));
    const auto now = Clock::now();
    return end_ > now ? std::chrono::duration<double>(end_ - now).count() : 0.0;
}

void SdlTones::queue(double frequencyHz, double seconds) {
    if (!tried_) open();  // the first tone that really sounds
    const auto now = Clock::now();
    // A tone starts where the last one ends, or now if that is past.
    end_ = std::max(end_, now) + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (device_ == 0) return;
    const auto count = static_cast<std::size_t>(std::llround(seconds * rate_));
    std::vector<Sint16> samples(count);
    // A square wave starting on its high half; a quarter of full scale.
    const double halfPeriods = 2.0 * frequencyHz / static_cast<double>(rate_);
    for (std::size_t i = 0; i < count; ++i) {
        const auto half = static_cast<std::int64_t>(std::floor(static_cast<double>(i) * halfPeriods));
        samples[i] = (half % 2 == 0) ? Sint16{8192} : Sint16{-8192};
    }
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
}

void SdlTones::silence() {
    end_ = Clock::now();
    if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

void SdlTones::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

}  // namespace vt
