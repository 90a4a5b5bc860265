/*
 * Gathers a recording's colours into one table, where a bit mask records which entries are taken.
 * The first palette is laid down whole; later palettes look their colours up among the taken
 * entries and claim free ones for the rest, so indices handed out earlier keep their colours until
 * the next start.
 */
#include "output/gif_colour_table.h"

#include <bit>

namespace vt {

void GifColourTable::start(const Palette& palette) {
    for (std::size_t a = 0; a < palette.size(); ++a) colours_[a] = palette[a];
    taken_ = 0xFFFF;
}

bool GifColourTable::place(const Palette& palette, std::uint16_t wanted, Indices& indices) {
    bool all = true;
    for (int a = 0; a < 16; ++a) {
        if ((wanted >> a & 1) == 0 || indices[static_cast<std::size_t>(a)] >= 0) continue;
        const Rgb6 c = palette[static_cast<std::size_t>(a)];
        int at = -1;
        // Visits the taken entries from the lowest, so a colour held twice resolves to the lower
        // index.
        for (std::uint64_t left = taken_; left != 0; left &= left - 1) {
            const int i = std::countr_zero(left);
            if (colours_[static_cast<std::size_t>(i)] == c) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            if ((taken_ >> a & 1) == 0) {
                at = a;
            } else if (taken_ != ~std::uint64_t{0}) {
                // A mask ending in 0111 gives 3; a full mask would give 64, past the end.
                at = std::countr_one(taken_);
            } else {
                all = false;
                continue;
            }
            colours_[static_cast<std::size_t>(at)] = c;
            taken_ |= std::uint64_t{1} << at;
        }
        indices[static_cast<std::size_t>(a)] = at;
    }
    return all;
}

void GifColourTable::put(std::vector<std::uint8_t>& out) const {
    for (const Rgb6& c : colours_) {
        out.push_back(to8Bit(c.r));
        out.push_back(to8Bit(c.g));
        out.push_back(to8Bit(c.b));
    }
}

}  // namespace vt
