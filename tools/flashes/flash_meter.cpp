/*
 * Turns pictures into counts of pixels that flash too often, in one pass and without keeping the
 * pictures. addFrame finds the pixels whose shown colour changed and passes the new colour's
 * measures to two independent followers, one for luminance and one for redness. Each follower
 * remembers a turning point per pixel and notes a transition in its own log when the colour has
 * moved far enough from it. The logs turn these into differences over window ends, which
 * windowAreas sums up at the end. Frames must come in order, since frames_ serves as the time of
 * every transition.
 */
#include "tools/flashes/flash_meter.h"

#include <algorithm>
#include <cstring>

namespace vt::flashes {

namespace {
constexpr std::size_t kPixels = kPixelCount;
}  // namespace

// The -1 lets window end 0 be the first one counted.
FlashMeter::TransitionLog::TransitionLog()
    : recent_(kPixels), held_(kPixels, 0), next_(kPixels, 0), countedUntil_(kPixels, -1) {}

void FlashMeter::TransitionLog::note(std::size_t pixel, std::int32_t frame) {
    auto& recent = recent_[pixel];
    std::uint8_t& next = next_[pixel];
    // Once the ring is full, the slot to be written next holds the oldest transition, so it must
    // be read before frame overwrites it.
    if (held_[pixel] == kHeld) {
        // With this one, kHeld + 1 transitions from `oldest` to `frame`: every
        // window that holds both ends has too many. It ends from `frame` on,
        // and before a second after `oldest`.
        const std::int32_t oldest = recent[next];
        // Starting after countedUntil_ keeps a pixel from counting twice in one window. At 60
        // frames a second, oldest 10 and frame 40 cover the ends 40 to 69; then oldest 15 and
        // frame 45 reach 74 and add only 70 to 74. If oldest is 60 or more frames back, last falls
        // before first and nothing is added.
        const std::int32_t first = std::max(frame, countedUntil_[pixel] + 1);
        const std::int32_t last = oldest + kFramesPerSecond - 1;
        if (first <= last) {
            const auto end = static_cast<std::size_t>(last) + 1;
            if (change_.size() <= end) change_.resize(end + 1, 0);
            // Only the two edges of the range are stored: one pixel more from first on, one fewer
            // after last.
            ++change_[static_cast<std::size_t>(first)];
            --change_[end];
            countedUntil_[pixel] = last;
        }
    } else {
        ++held_[pixel];
    }
    recent[next] = frame;
    next = static_cast<std::uint8_t>((next + 1) % kHeld);
}

std::vector<int> FlashMeter::TransitionLog::overByWindowEnd(std::int32_t frames) const {
    // A window starting at the last frame ends kFramesPerSecond - 1 later, so the ends run past
    // the pictures given: 100 frames at 60 a second need the ends 0 to 158.
    std::vector<int> over(static_cast<std::size_t>(frames) + kFramesPerSecond - 1, 0);
    int running = 0;
    for (std::size_t e = 0; e < over.size(); ++e) {
        if (e < change_.size()) running += change_[e];
        over[e] = running;
    }
    return over;
}

FlashMeter::FlashMeter()
    : attributes_(kPixels, 0),
      luminanceDirection_(kPixels, 0),
      luminanceExtreme_(kPixels, 0.0f),
      luminanceHighest_(kPixels, 0.0f),
      redDirection_(kPixels, 0),
      redFrom_(kPixels) {}

void FlashMeter::addFrame(std::span<const std::uint8_t, kPixelCount> pixels, const Palette& palette) {
    std::array<bool, 16> recoloured{};
    bool anyRecoloured = false;
    for (std::size_t i = 0; i < 16; ++i) {
        // On the first picture every entry counts as recoloured, so that all of measures_ gets
        // filled.
        recoloured[i] = frames_ == 0 || !(palette[i] == palette_[i]);
        anyRecoloured = anyRecoloured || recoloured[i];
    }
    // The pixels' previous attributes have to be looked up in the palette they were shown with,
    // which is overwritten below.
    const Palette before = palette_;
    if (anyRecoloured) {
        for (std::size_t i = 0; i < 16; ++i) {
            if (recoloured[i]) measures_[i] = measureColour(palette[i]);
        }
        palette_ = palette;
    }
    if (frames_ == 0) {
        for (std::size_t p = 0; p < kPixels; ++p) {
            const ColourMeasure& m = measures_[pixels[p]];
            luminanceExtreme_[p] = luminanceHighest_[p] = m.luminance;
            redFrom_[p] = m;
        }
        std::memcpy(attributes_.data(), pixels.data(), kPixels);
        ++frames_;
        return;
    }
    // Most pixels of most pictures are as they were: eight at a time are
    // passed over while neither they nor the palette changed.
    for (std::size_t p = 0; p < kPixels; ++p) {
        // Skipping 7 and the loop's own step land on the next multiple of 8. This relies on
        // kPixels being a multiple of 8, or the last read would pass the end of both buffers.
        if (!anyRecoloured && p % 8 == 0) {
            std::uint64_t now, was;
            std::memcpy(&now, pixels.data() + p, 8);
            std::memcpy(&was, attributes_.data() + p, 8);
            if (now == was) {
                p += 7;
                continue;
            }
        }
        const std::uint8_t a = pixels[p], was = attributes_[p];
        if (a == was && !recoloured[a]) continue;
        attributes_[p] = a;
        // A new attribute of the same colour shows no change.
        if (palette[a] == before[was]) continue;
        follow(p, measures_[a]);
    }
    // Raised only after the pixels are followed, because the followers note frames_ as the index
    // of the current picture.
    ++frames_;
}

void FlashMeter::follow(std::size_t pixel, const ColourMeasure& m) {
    followLuminance(pixel, m.luminance);
    followRedness(pixel, m);
}

// Changes are measured from the turning point, not from the previous picture, so a slow fade adds
// up and small wavers don't count. For a step of 0.1, say, after a rise to 0.50: 0.60 moves the
// extreme up, 0.55 changes nothing, and 0.48 is a fall of 0.12, counted if it is also below
// kDarkerBelow.
void FlashMeter::followLuminance(std::size_t p, float l) {
    std::int8_t& direction = luminanceDirection_[p];
    float& extreme = luminanceExtreme_[p];
    if (direction == 0) {
        // Before the first transition: the lowest and the highest so far.
        float& highest = luminanceHighest_[p];
        extreme = std::min(extreme, l);
        highest = std::max(highest, l);
        if (l - extreme >= kLuminanceStep && extreme < kDarkerBelow) {
            direction = 1;
        } else if (highest - l >= kLuminanceStep && l < kDarkerBelow) {
            direction = -1;
        } else {
            return;
        }
        extreme = l;
        general_.note(p, frames_);
        return;
    }
    if (direction > 0) {
        if (l > extreme) {
            extreme = l;
        } else if (extreme - l >= kLuminanceStep && l < kDarkerBelow) {
            direction = -1;
            extreme = l;
            general_.note(p, frames_);
        }
    } else {
        // In a fall the extreme is the darker end, so it is the one held against kDarkerBelow; in
        // a rise it is l.
        if (l < extreme) {
            extreme = l;
        } else if (l - extreme >= kLuminanceStep && extreme < kDarkerBelow) {
            direction = 1;
            extreme = l;
            general_.note(p, frames_);
        }
    }
}

void FlashMeter::followRedness(std::size_t p, const ColourMeasure& m) {
    std::int8_t& direction = redDirection_[p];
    ColourMeasure& from = redFrom_[p];
    // Further the same way: the turning point moves with it.
    if ((direction > 0 && m.redness > from.redness) || (direction < 0 && m.redness < from.redness)) {
        from = m;
        return;
    }
    // Until the first transition, from stays the colour of the first picture. Equal redness is no
    // transition, however much the hue differs.
    const std::int8_t way = m.redness > from.redness ? 1 : m.redness < from.redness ? -1 : 0;
    if (way == 0 || way == direction || !isRedTransition(from, m)) return;
    direction = way;
    from = m;
    red_.note(p, frames_);
}

std::vector<WindowArea> FlashMeter::windowAreas() const {
    const std::vector<int> general = general_.overByWindowEnd(frames_), red = red_.overByWindowEnd(frames_);
    std::vector<WindowArea> areas(static_cast<std::size_t>(frames_));
    for (std::size_t w = 0; w < areas.size(); ++w) {
        // The logs count by a window's last frame, the result by its first.
        const std::size_t end = w + kFramesPerSecond - 1;
        areas[w] = {general[end], red[end]};
    }
    return areas;
}

}  // namespace vt::flashes
