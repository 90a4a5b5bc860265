#pragma once
// The colour table of a GIF file, as a recording fills it: every colour its
// frames show, at an index of its own, so that a palette that changes needs
// no table of its own in each frame. Its size is fixed when the file starts;
// the colours are known only at the end, when it is written again in full.
#include <array>
#include <cstdint>
#include <vector>

#include "device/screen.h"

namespace vt {

class GifColourTable {
public:
    static constexpr int kBits = 6;
    static constexpr int kSize = 1 << kBits;  // room for four palettes of colours no other has

    // The attributes of a palette as the table's indices: -1 where not placed yet.
    using Indices = std::array<int, 16>;

    // Starts with a palette at its own attributes' indices: the colours a
    // show starts in mostly come back, and their codes stay short.
    void start(const Palette& palette);

    // Places the colours of the attributes marked in `wanted` (bit a for
    // attribute a) that `indices` does not have yet: where the colour is,
    // else at the attribute's own index if free, else at the lowest free one.
    // False when the table is full: those attributes stay -1.
    bool place(const Palette& palette, std::uint16_t wanted, Indices& indices);

    const Rgb6& colour(int index) const { return colours_[static_cast<std::size_t>(index)]; }

    // The whole table, eight bits a channel, unused entries black.
    void put(std::vector<std::uint8_t>& out) const;

private:
    std::array<Rgb6, kSize> colours_{};
    std::uint64_t taken_ = 0;  // bit i: index i holds a colour
};

}  // namespace vt
