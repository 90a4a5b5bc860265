#pragma once
// The LZW-compressed data of one GIF image: its minimum code size, the code
// stream in sub-blocks of at most 255 bytes, and the empty block that ends
// them.
//
// A pixel may leave the encoder a choice: one marked kEither (a pixel that
// did not change, under a frame with a transparent index) can be written as
// its own index or as the transparent one, both showing the same. Asked to,
// the encoder takes whichever lets the string it is matching go on further.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

class GifLzwEncoder {
public:
    static constexpr std::uint8_t kEither = 0x80;  // with the pixel's own index in the low bits
    static constexpr int kMaxCodeSize = 4;          // indices below 16

    // How a pixel marked kEither is written: always as its own index, or as
    // either.
    enum class Choice { Own, Either };
    // When the table of strings is full: cleared at once, or kept until its
    // strings have grown much shorter than they were when it filled.
    enum class Clearing { WhenFull, WhenWorse };

    GifLzwEncoder();

    // Appends the image data of `count` pixels to `out`. Every index but
    // those of pixels marked kEither (written transparent where too large
    // for the code, with Choice::Either) must be below 1 << minCodeSize, and
    // so must `transparent`; minCodeSize 2..kMaxCodeSize.
    void encode(const std::uint8_t* pixels, std::size_t count, int minCodeSize, int transparent, Choice choice,
                Clearing clearing, std::vector<std::uint8_t>& out);

private:
    static constexpr int kMaxCodes = 4096;
    static constexpr std::size_t kSymbols = 1 << kMaxCodeSize;
    // The code of a string followed by a symbol: next_[symbol * kMaxCodes + code],
    // 0 where there is none (no string's code is 0: that is a single symbol's).
    // By symbol first, so that a run of one symbol stays within a few pages.
    std::vector<std::uint16_t> next_;
    std::vector<std::uint8_t> fitted_;  // the pixels, where some had to be made transparent
    // For runs of one index: the string four and sixteen of a symbol on from
    // a string (laid out as next_), and what it takes to keep those: each
    // string's shorter one, its last symbol, how many of it it ends in and
    // its length (no string is longer than the table).
    std::vector<std::uint16_t> fourOn_ = std::vector<std::uint16_t>(static_cast<std::size_t>(kMaxCodes) * kSymbols);
    std::vector<std::uint16_t> sixteenOn_ = std::vector<std::uint16_t>(static_cast<std::size_t>(kMaxCodes) * kSymbols);
    std::vector<std::uint16_t> parent_ = std::vector<std::uint16_t>(kMaxCodes);
    std::vector<std::uint8_t> last_ = std::vector<std::uint8_t>(kMaxCodes);
    std::vector<std::uint16_t> trailing_ = std::vector<std::uint16_t>(kMaxCodes);
    std::vector<std::uint16_t> length_ = std::vector<std::uint16_t>(kMaxCodes);
};

}  // namespace vt
