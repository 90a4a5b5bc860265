#pragma once
// The LZW-compressed data of one GIF image: its minimum code size, the code
// stream in sub-blocks of at most 255 bytes, and the empty block that ends
// them.
//
// A pixel may leave the encoder a choice: one marked kEither (a pixel that
// did not change, under a frame with a transparent index) can be written as
// its own index or as the transparent one, both showing the same. Long runs
// of such pixels cost next to nothing written transparent; in the short gaps
// between changed pixels, as a figure's unchanged pixels among its changed
// ones, their own indices go on with the strings that pictures like them
// have made.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

class GifLzwEncoder {
public:
    static constexpr std::uint8_t kEither = 0x80;  // with the pixel's own index in the low bits
    static constexpr int kMaxCodeSize = 6;          // indices below 64

    // When the table of strings is full: cleared at once, or kept until its
    // strings have grown much shorter than they were when it filled.
    enum class Clearing { WhenFull, WhenWorse };
    // How an image is written: its pixels marked kEither in runs of at least
    // `transparentRuns` as the transparent index, in shorter ones as their
    // own (0: all as their own), and when the table is cleared.
    struct Way {
        std::size_t transparentRuns;
        Clearing clearing;
    };

    GifLzwEncoder();

    // Appends the image data of `count` pixels to `out`. Every index but
    // those of pixels marked kEither in a way that writes some transparent
    // (which are, where too large for the code) must be below
    // 1 << minCodeSize, and so must `transparent`; minCodeSize 2..kMaxCodeSize.
    void encode(const std::uint8_t* pixels, std::size_t count, int minCodeSize, int transparent, Way way,
                std::vector<std::uint8_t>& out);

private:
    static constexpr int kMaxCodes = 4096;
    static constexpr std::size_t kSymbols = 1 << kMaxCodeSize;
    // The code of a string followed by a symbol: next_[symbol * kMaxCodes + code],
    // 0 where there is none (no string's code is 0: that is a single symbol's).
    // By symbol first, so that a run of one symbol stays within a few pages.
    std::vector<std::uint16_t> next_;
    std::vector<std::uint8_t> symbols_;  // the pixels as written, where some are written transparent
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
    // Where each string stands in fourOn_ and sixteenOn_ (kNowhere: in
    // neither), and the strings added since the tables were last emptied:
    // emptying them takes only as long as there were strings.
    static constexpr std::uint32_t kNowhere = ~std::uint32_t{0};
    std::vector<std::uint32_t> fourAt_ = std::vector<std::uint32_t>(kMaxCodes, kNowhere);
    std::vector<std::uint32_t> sixteenAt_ = std::vector<std::uint32_t>(kMaxCodes, kNowhere);
    int firstString_ = 0, endString_ = 0;
    void forgetStrings();
};

}  // namespace vt
