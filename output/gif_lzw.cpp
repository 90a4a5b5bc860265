#include "output/gif_lzw.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vt {

namespace {

// Codes of variable width, least significant bit first, into sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) { startBlock(); }

    void put(int code, int width) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            byte(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }

    // The last bits, the last block's length and the terminating block.
    void finish() {
        if (count_ > 0) byte(static_cast<std::uint8_t>(bits_));
        const std::size_t length = out_.size() - block_ - 1;
        if (length == 0) return;  // the empty block begun stands as the terminator
        out_[block_] = static_cast<std::uint8_t>(length);
        out_.push_back(0);
    }

private:
    void startBlock() {
        block_ = out_.size();
        out_.push_back(0);  // its length, once known
    }
    void byte(std::uint8_t b) {
        if (out_.size() - block_ - 1 == 255) {
            out_[block_] = 255;
            startBlock();
        }
        out_.push_back(b);
    }

    std::vector<std::uint8_t>& out_;
    std::size_t block_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// How far ahead a choice between two strings looks.
constexpr std::size_t kLookAhead = 8;
// With Clearing::WhenWorse: the weight of each new string in the running
// mean of their lengths, and how far below its value when the table filled
// that mean may fall before the table is cleared.
constexpr double kMeanWeight = 1.0 / 16;
constexpr double kWorse = 0.5;

}  // namespace

GifLzwEncoder::GifLzwEncoder() : next_(static_cast<std::size_t>(kMaxCodes) * kSymbols, 0) {}

void GifLzwEncoder::encode(const std::uint8_t* pixels, std::size_t count, int minCodeSize, int transparent,
                           Choice choice, Clearing clearing, std::vector<std::uint8_t>& out) {
    out.push_back(static_cast<std::uint8_t>(minCodeSize));
    CodeWriter writer(out);
    const int clear = 1 << minCodeSize, end = clear + 1;
    int nextCode = clear + 2, width = minCodeSize + 1;
    std::fill(next_.begin(), next_.end(), std::uint16_t{0});
    std::fill(fourOn_.begin(), fourOn_.end(), std::uint16_t{0});
    std::fill(sixteenOn_.begin(), sixteenOn_.end(), std::uint16_t{0});
    for (int code = 0; code < clear; ++code) {  // the single symbols
        last_[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
        trailing_[static_cast<std::size_t>(code)] = 1;
        length_[static_cast<std::size_t>(code)] = 1;
    }
    const auto reset = [&] {
        // Only strings below nextCode have followers to forget.
        for (std::size_t symbol = 0; symbol < kSymbols; ++symbol) {
            const auto from = static_cast<std::ptrdiff_t>(symbol * kMaxCodes);
            std::fill_n(next_.begin() + from, nextCode, std::uint16_t{0});
            std::fill_n(fourOn_.begin() + from, nextCode, std::uint16_t{0});
            std::fill_n(sixteenOn_.begin() + from, nextCode, std::uint16_t{0});
        }
        nextCode = clear + 2;
        width = minCodeSize + 1;
    };
    // A new string: `code` followed by `symbol`.
    const auto add = [&](int code, int symbol) {
        const auto at = static_cast<std::size_t>(nextCode);
        next_[static_cast<std::size_t>(symbol) * kMaxCodes + static_cast<std::size_t>(code)] =
            static_cast<std::uint16_t>(nextCode);
        parent_[at] = static_cast<std::uint16_t>(code);
        last_[at] = static_cast<std::uint8_t>(symbol);
        const auto c = static_cast<std::size_t>(code);
        trailing_[at] = static_cast<std::uint16_t>(last_[c] == symbol ? trailing_[c] + 1 : 1);
        length_[at] = static_cast<std::uint16_t>(length_[c] + 1);
        // Four and sixteen of the symbol on from the string that far back.
        for (const auto& [steps, on] : {std::pair{4, &fourOn_}, std::pair{16, &sixteenOn_}}) {
            if (trailing_[at] < steps || length_[at] <= steps) break;
            std::size_t back = at;
            for (int k = 0; k < steps; ++k) back = parent_[back];
            (*on)[static_cast<std::size_t>(symbol) * kMaxCodes + back] = static_cast<std::uint16_t>(nextCode);
        }
        ++nextCode;
    };
    writer.put(clear, width);
    if (count == 0) {
        writer.put(end, width);
        writer.finish();
        return;
    }
    const bool choose = choice == Choice::Either;
    const auto own = [](std::uint8_t p) { return static_cast<int>(p & ~GifLzwEncoder::kEither); };
    const auto either = [choose](std::uint8_t p) { return choose && (p & GifLzwEncoder::kEither) != 0; };
    // A pixel that may be either but whose own index is too large for the
    // code is written transparent.
    const int limit = 1 << minCodeSize;
    std::vector<std::uint8_t>& fitted = fitted_;
    if (choose && std::any_of(pixels, pixels + count, [&](std::uint8_t p) { return own(p) >= limit; })) {
        fitted.assign(pixels, pixels + count);
        for (std::uint8_t& p : fitted)
            if (own(p) >= limit) p = static_cast<std::uint8_t>(transparent);
        pixels = fitted.data();
    }
    const auto follower = [&](int code, int symbol) {
        return static_cast<int>(next_[static_cast<std::size_t>(symbol) * kMaxCodes + static_cast<std::size_t>(code)]);
    };
    // The string after `code` and pixel p, 0 where there is none; looking
    // ahead, a pixel that may be either goes on as transparent where it can.
    const auto step = [&](int code, std::uint8_t p) {
        if (!either(p)) return follower(code, own(p));
        const int seen = follower(code, transparent);
        return seen != 0 ? seen : follower(code, own(p));
    };
    const auto reach = [&](int code, std::size_t i) {
        std::size_t n = 0;
        for (; n < kLookAhead && i + n < count; ++n) {
            code = step(code, pixels[i + n]);
            if (code == 0) break;
        }
        return n;
    };
    // Of the ways on through its own index (a) and the transparent one (b),
    // the one the pixels from i on follow further, b when alike; 0 for none.
    const auto further = [&](int a, int b, std::size_t i) {
        if (a == 0 || b == 0) return a != 0 ? a : b;
        return reach(a, i) > reach(b, i) ? a : b;
    };
    const auto firstSymbol = [&](std::size_t i) {
        const std::uint8_t p = pixels[i];
        if (!either(p)) return own(p);
        return reach(own(p), i + 1) > reach(transparent, i + 1) ? own(p) : transparent;
    };

    double mean = 0, meanWhenFull = 0;  // of the strings' lengths in pixels
    std::size_t stringStart = 0;
    int string = firstSymbol(0);
    const std::uint16_t* table = next_.data();
    const std::uint16_t* fours = fourOn_.data();
    const std::uint16_t* sixteens = sixteenOn_.data();
    // Where the sixteen (else four) pixels from i all have `value` in the
    // bits of `mask`: the string `symbol` takes `from` that many steps on,
    // and how many; no steps where there is no such string.
    const auto runAhead = [&](std::size_t i, std::uint8_t mask, std::uint8_t value, int symbol,
                              int from) -> std::pair<std::size_t, int> {
        const auto at = static_cast<std::size_t>(symbol) * kMaxCodes + static_cast<std::size_t>(from);
        if (i + 16 <= count) {
            std::uint64_t a = 0, b = 0;
            std::memcpy(&a, pixels + i, 8);
            std::memcpy(&b, pixels + i + 8, 8);
            const std::uint64_t masks = mask * 0x0101010101010101ull, values = value * 0x0101010101010101ull;
            if ((a & masks) == values && (b & masks) == values && sixteens[at] != 0) return {16, sixteens[at]};
        }
        if (i + 4 <= count) {
            std::uint32_t four = 0;
            std::memcpy(&four, pixels + i, 4);
            if ((four & mask * 0x01010101u) == value * 0x01010101u && fours[at] != 0) return {4, fours[at]};
        }
        return {0, 0};
    };
    for (std::size_t i = 1; i < count; ++i) {
        if (!choose) {
            // Most pixels only lengthen the string, and most of them come in
            // runs of one index: sixteen or four at a time where the string
            // goes on so.
            int s = string;
            while (i < count) {
                const auto symbol = static_cast<std::uint8_t>(pixels[i] & 15);
                if (const auto [steps, longer] = runAhead(i, 15, symbol, symbol, s); steps > 0) {
                    s = longer;
                    i += steps;
                    continue;
                }
                const int longer = table[symbol * kMaxCodes + static_cast<std::size_t>(s)];
                if (longer == 0) break;
                s = longer;
                ++i;
            }
            string = s;
            if (i == count) break;
        } else {
            // Unchanged pixels on a string that as many transparent ones
            // continue go on so, as the choice below would take them where
            // the two ways reach alike.
            if (const auto [steps, longer] = runAhead(i, kEither, kEither, transparent, string); steps > 0) {
                string = longer;
                i += steps - 1;
                continue;
            }
            const std::uint8_t p = pixels[i];
            const int longer = either(p) ? further(follower(string, own(p)), follower(string, transparent), i + 1)
                                         : follower(string, own(p));
            if (longer != 0) {
                string = longer;
                continue;
            }
        }
        writer.put(string, width);
        const double length = static_cast<double>(i - stringStart);
        stringStart = i;
        mean = mean == 0 ? length : mean + kMeanWeight * (length - mean);
        const int symbol = firstSymbol(i);
        bool clearNow = false;
        if (nextCode < kMaxCodes) {
            add(string, symbol);
            // The decoder widens its codes one code later than it adds them.
            if (nextCode > (1 << width) && width < 12) ++width;
            if (nextCode == kMaxCodes) {
                meanWhenFull = mean;
                clearNow = clearing == Clearing::WhenFull;
            }
        } else {
            clearNow = mean < meanWhenFull * kWorse;
        }
        if (clearNow) {
            writer.put(clear, width);
            reset();
        }
        string = symbol;
    }
    writer.put(string, width);
    // The decoder adds a string for the last code too, before it reads the end.
    if (nextCode < kMaxCodes && nextCode + 1 > (1 << width) && width < 12) ++width;
    writer.put(end, width);
    writer.finish();
}

}  // namespace vt
