#pragma once
// A row of a frame as the GIF encoder takes it: each pixel's attribute turned
// into its index in the colour table, marked GifLzwEncoder::kEither where it
// is what the file shows there already, and which attributes the row has. A
// row kernel with SSSE3's byte shuffle (a whole table in one register) where
// the processor has it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vt::gif_rows {

using IndexTable = std::array<std::uint8_t, 16>;  // by attribute (the low four bits of a pixel)

enum class Kernel { Portable, Ssse3 };
bool available(Kernel k);

// What a row holds: the attributes there are (bit a for attribute a), those
// of the pixels that changed, and how many changed.
struct RowFacts {
    std::uint16_t present = 0, changed = 0;
    std::size_t changedCount = 0;
    RowFacts& operator|=(const RowFacts& o) {
        present = static_cast<std::uint16_t>(present | o.present);
        changed = static_cast<std::uint16_t>(changed | o.changed);
        changedCount += o.changedCount;
        return *this;
    }
};

// out[i] = index[now[i] & 15], with kEither added where `mark` and
// now[i] == was[i] (a pixel that did not change); `was` is not read without
// `mark`, when every pixel counts as changed.
RowFacts indexRow(Kernel k, const std::uint8_t* now, const std::uint8_t* was, std::size_t n, const IndexTable& index,
                  bool mark, std::uint8_t* out);
// The same with the best kernel there is.
RowFacts indexRow(const std::uint8_t* now, const std::uint8_t* was, std::size_t n, const IndexTable& index, bool mark,
                  std::uint8_t* out);

}  // namespace vt::gif_rows
