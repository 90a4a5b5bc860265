#include "output/gif_lzw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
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

// With Clearing::WhenWorse: the weight of each new string in the running
// mean of their lengths, and how far below its value when the table filled
// that mean may fall before the table is cleared.
constexpr double kMeanWeight = 1.0 / 16;
constexpr double kWorse = 0.5;

}  // namespace

GifLzwEncoder::GifLzwEncoder() : next_(static_cast<std::size_t>(kMaxCodes) * kSymbols, 0) {}

void GifLzwEncoder::forgetStrings() {
    for (int code = firstString_; code < endString_; ++code) {
        const auto c = static_cast<std::size_t>(code);
        next_[static_cast<std::size_t>(last_[c]) * kMaxCodes + parent_[c]] = 0;
        if (fourAt_[c] != kNowhere) fourOn_[fourAt_[c]] = 0;
        if (sixteenAt_[c] != kNowhere) sixteenOn_[sixteenAt_[c]] = 0;
    }
    endString_ = firstString_;
}

void GifLzwEncoder::encode(const std::uint8_t* pixels, std::size_t count, int minCodeSize, int transparent, Way way,
                           std::vector<std::uint8_t>& out) {
    out.push_back(static_cast<std::uint8_t>(minCodeSize));
    CodeWriter writer(out);
    const int clear = 1 << minCodeSize, end = clear + 1;
    int nextCode = clear + 2, width = minCodeSize + 1;
    forgetStrings();
    firstString_ = endString_ = clear + 2;
    for (int code = 0; code < clear; ++code) {  // the single symbols
        last_[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
        trailing_[static_cast<std::size_t>(code)] = 1;
        length_[static_cast<std::size_t>(code)] = 1;
    }
    const auto reset = [&] {
        forgetStrings();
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
        fourAt_[at] = sixteenAt_[at] = kNowhere;
        endString_ = nextCode + 1;  // from here on the tables hold it
        // Four and sixteen of the symbol on from the string that far back.
        for (const auto& [steps, on, where] :
             {std::tuple{4, &fourOn_, &fourAt_}, std::tuple{16, &sixteenOn_, &sixteenAt_}}) {
            if (trailing_[at] < steps || length_[at] <= steps) break;
            std::size_t back = at;
            for (int k = 0; k < steps; ++k) back = parent_[back];
            const std::size_t place = static_cast<std::size_t>(symbol) * kMaxCodes + back;
            (*on)[place] = static_cast<std::uint16_t>(nextCode);
            (*where)[at] = static_cast<std::uint32_t>(place);
        }
        ++nextCode;
    };
    writer.put(clear, width);
    if (count == 0) {
        writer.put(end, width);
        writer.finish();
        return;
    }
    constexpr auto kOwn = static_cast<std::uint8_t>(~GifLzwEncoder::kEither);
    if (way.transparentRuns > 0) {
        // Runs of unchanged pixels long enough, and those whose own index
        // is too large for the code, transparent; the rest as their own.
        symbols_.resize(count);
        std::uint8_t* written = symbols_.data();
        const std::size_t limit = std::size_t{1} << minCodeSize;
        const auto t = static_cast<std::uint8_t>(transparent);
        constexpr std::uint64_t kMarks = 0x8080808080808080ull;
        const auto marks = [&](std::size_t i) {
            std::uint64_t w = 0;
            std::memcpy(&w, pixels + i, 8);
            return w & kMarks;
        };
        for (std::size_t i = 0; i < count; ++i) written[i] = static_cast<std::uint8_t>(pixels[i] & kOwn);
        for (std::size_t i = 0; i < count;) {
            // To the next unchanged pixel, and on to the end of its run.
            while (i + 8 <= count && marks(i) == 0) i += 8;
            while (i < count && (pixels[i] & kEither) == 0) ++i;
            std::size_t j = i;
            while (j + 8 <= count && marks(j) == kMarks) j += 8;
            while (j < count && (pixels[j] & kEither) != 0) ++j;
            if (j - i >= way.transparentRuns) {
                std::memset(written + i, t, j - i);
            } else {
                for (std::size_t k = i; k < j; ++k)
                    if (written[k] >= limit) written[k] = t;
            }
            i = j;
        }
        pixels = written;
    }
    double mean = 0, meanWhenFull = 0;  // of the strings' lengths in pixels
    std::size_t stringStart = 0;
    int string = pixels[0] & kOwn;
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
    for (std::size_t i = 1; i < count;) {
        // Most pixels only lengthen the string, and most of them come in
        // runs of one index: sixteen or four at a time where the string
        // goes on so.
        int s = string;
        while (i < count) {
            const auto symbol = static_cast<std::uint8_t>(pixels[i] & kOwn);
            if (const auto [steps, longer] = runAhead(i, kOwn, symbol, symbol, s); steps > 0) {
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
        writer.put(string, width);
        const double length = static_cast<double>(i - stringStart);
        stringStart = i;
        mean = mean == 0 ? length : mean + kMeanWeight * (length - mean);
        const int symbol = pixels[i] & kOwn;
        bool clearNow = false;
        if (nextCode < kMaxCodes) {
            add(string, symbol);
            // The decoder widens its codes one code later than it adds them.
            if (nextCode > (1 << width) && width < 12) ++width;
            if (nextCode == kMaxCodes) {
                meanWhenFull = mean;
                clearNow = way.clearing == Clearing::WhenFull;
            }
        } else {
            clearNow = mean < meanWhenFull * kWorse;
        }
        if (clearNow) {
            writer.put(clear, width);
            reset();
        }
        string = symbol;
        ++i;
    }
    writer.put(string, width);
    // The decoder adds a string for the last code too, before it reads the end.
    if (nextCode < kMaxCodes && nextCode + 1 > (1 << width) && width < 12) ++width;
    writer.put(end, width);
    writer.finish();
}

}  // namespace vt
