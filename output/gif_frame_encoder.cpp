/*
 * Turns a picture into the smallest GIF image data it finds for the part that differs from the
 * picture before. encode() finds the changed rectangle, turns its pixels into colour indices,
 * picks a transparent index and hands over to compress(), which tries ways of LZW coding and fills
 * in the frame's own colours where it needs them. The steps pass results on in members, so their
 * order matters. Indices and past winners carry over from frame to frame, so pictures have to come
 * in the order they are shown.
 */
#include "output/gif_frame_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "output/gif_frame_rows.h"

namespace vt {

namespace {

constexpr int kTryAllEvery = 24;  // frames of a kind
static_assert(kScreenWidth % 8 == 0, "rows are compared in words");
static_assert(std::endian::native == std::endian::little, "byte i of a word is pixel i");
static_assert(GifColourTable::kBits <= GifLzwEncoder::kMaxCodeSize, "every index of the table fits the code");

// Bits for indices up to `highest`: at least 1 for a colour table (2
// colours); a code takes at least 2.
int bitsFor(int highest) { return std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(highest)))); }
int codeSizeFor(int highest) { return std::max(2, bitsFor(highest)); }
int highestOf(std::uint64_t indices) { return indices == 0 ? 0 : static_cast<int>(std::bit_width(indices)) - 1; }

// The ways a frame is tried in: every pixel as its own index, the table
// cleared when full or when worse; and, with a transparent index free, runs
// of unchanged pixels of a few lengths and up transparent (the lengths that
// win most often in the show's scenes).
using Clearing = GifLzwEncoder::Clearing;
using Way = GifLzwEncoder::Way;
constexpr std::array<Way, 2> kOwnWays = {{{0, Clearing::WhenFull}, {0, Clearing::WhenWorse}}};
constexpr std::array<Way, 4> kChoosingWays = {
    {{0, Clearing::WhenFull}, {7, Clearing::WhenWorse}, {10, Clearing::WhenWorse}, {12, Clearing::WhenWorse}}};

}  // namespace

void GifFrameEncoder::encode(const GifPicture& now, const GifPicture* shown, Encoded& out) {
    // An equal palette keeps indices_ and ownTable_ from the last call, so `shown` must have the
    // palette of the picture encoded last.
    const bool samePalette = shown != nullptr && shown->palette == now.palette;
    if (!samePalette) {
        // Indices are held by attribute, so under another palette they would name the wrong
        // colours. Clearing ownTable_ gives the new palette a chance at the file's table.
        indices_.fill(-1);
        ownTable_ = false;
        if (shown != nullptr)
            for (std::size_t a = 0; a < 16; ++a)
                for (std::size_t b = 0; b < 16; ++b) alike_[a << 4 | b] = now.palette[a] == shown->palette[b];
    }
    findRectangle(now, shown, samePalette, out);
    // Each attribute's index; where the file's table has none yet, one too
    // large for any.
    constexpr std::uint8_t kUnplaced = 0x7F;
    gif_rows::IndexTable index{};
    const auto indexFor = [&] {
        for (std::size_t a = 0; a < 16; ++a)
            index[a] = static_cast<std::uint8_t>(ownTable_ ? a : indices_[a] < 0 ? kUnplaced : indices_[a]);
    };
    indexFor();
    // This first pass may write kUnplaced into pixels_, but the facts it returns go by attribute
    // and hold whatever the index. They tell which colours need placing.
    gif_rows::RowFacts facts = indexPixels(now, shown, samePalette, out, index, pixels_);
    bool missing = false;
    for (std::size_t a = 0; a < 16; ++a) missing = missing || ((facts.present >> a & 1) != 0 && indices_[a] < 0);
    if (!ownTable_ && missing) {
        // Colours this palette has not shown yet: placed, or where the
        // file's table is full, the frame's own table.
        if (!table_.place(now.palette, facts.present, indices_)) ownTable_ = true;
        indexFor();
        // Runs again because pixels_ still holds the indices from before the placing.
        facts = indexPixels(now, shown, samePalette, out, index, pixels_);
    }
    present_ = changedIndices_ = 0;
    for (std::size_t a = 0; a < 16; ++a) {
        if ((facts.present >> a & 1) == 0) continue;  // an attribute not shown may have no index
        const std::uint64_t bit = std::uint64_t{1} << index[a];
        present_ |= bit;
        if (facts.changed >> a & 1) changedIndices_ |= bit;
    }
    changed_ = static_cast<long>(facts.changedCount);
    // The lowest index no changed pixel takes keeps codes and tables small.
    // In a table of the frame's own every index may be taken.
    out.transparent = -1;
    // Changed indices 0, 1 and 3 make the mask 1011, whose two trailing ones give 2. An unchanged
    // pixel may have that index as its own: left transparent, it still looks the same.
    if (shown != nullptr && !(ownTable_ && (changedIndices_ & 0xFFFF) == 0xFFFF))
        out.transparent = std::countr_one(changedIndices_);
    compress(now, shown, samePalette, out);
    ++frames_;
}

void GifFrameEncoder::findRectangle(const GifPicture& now, const GifPicture* shown, bool samePalette,
                                    Encoded& r) const {
    r.left = 0;
    r.top = 0;
    r.width = kScreenWidth;
    r.height = kScreenHeight;
    if (shown == nullptr) return;  // the first frame: the whole screen
    int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto* a = &now.pixels[static_cast<std::size_t>(y * kScreenWidth)];
        const auto* b = &shown->pixels[static_cast<std::size_t>(y * kScreenWidth)];
        int l = 0, rr = kScreenWidth - 1;
        if (samePalette) {
            // Past this test the row has a differing byte, so the word loops below need no bound.
            if (std::memcmp(a, b, kScreenWidth) == 0) continue;
            // Eight pixels at a time from each end (the row is 80 words).
            const auto differing = [&](int x) {
                std::uint64_t u = 0, v = 0;
                std::memcpy(&u, a + x, 8);
                std::memcpy(&v, b + x, 8);
                return u ^ v;
            };
            while (differing(l) == 0) l += 8;
            // The lowest differing byte is the leftmost pixel: a lowest set bit of 19 gives 19 / 8
            // = 2, the third pixel of the word.
            l += std::countr_zero(differing(l)) / 8;
            int last = kScreenWidth - 8;
            while (differing(last) == 0) last -= 8;
            // From the right the high bytes come first: with last at 632 and 17 leading zeros, rr
            // is 632 + 7 - 2 = 637.
            rr = last + 7 - std::countl_zero(differing(last)) / 8;
        } else {
            // Goes by looks, so a pixel whose attribute changed still counts as unchanged if both
            // colours are equal.
            const auto alike = [&](int x) { return alike_[static_cast<std::size_t>((a[x] & 15) << 4 | (b[x] & 15))]; };
            while (l < kScreenWidth && alike(l)) ++l;
            // Skipping a row that looks the same also gives the loop from the right a pixel to
            // stop at.
            if (l == kScreenWidth) continue;
            while (alike(rr)) --rr;
        }
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, l);
        right = std::max(right, rr);
    }
    if (right < 0) left = right = top = bottom = 0;  // keeps the delay; one pixel, unchanged
    r.left = left;
    r.top = top;
    r.width = right - left + 1;
    r.height = bottom - top + 1;
}

gif_rows::RowFacts GifFrameEncoder::indexPixels(const GifPicture& now, const GifPicture* shown, bool samePalette,
                                                const Encoded& r, const gif_rows::IndexTable& index,
                                                std::vector<std::uint8_t>& pixels) const {
    pixels.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    const auto w = static_cast<std::size_t>(r.width);
    const auto row = [&](const GifPicture& picture, int y) {
        return picture.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth + r.left;
    };
    gif_rows::RowFacts facts;
    std::uint8_t* out = pixels.data();
    for (int y = r.top; y < r.top + r.height; ++y, out += w) {
        const std::uint8_t* is = row(now, y);
        // With no earlier picture `was` only has to point somewhere valid; marking is off, so it
        // is not compared.
        const std::uint8_t* was = shown != nullptr ? row(*shown, y) : is;
        if (shown == nullptr || samePalette) {
            facts |= gif_rows::indexRow(is, was, w, index, shown != nullptr, out);
            continue;
        }
        // New colours: a pixel is unchanged where it looks as it did.
        for (std::size_t x = 0; x < w; ++x) {
            const auto v = static_cast<unsigned>(is[x] & 15);
            const bool same = alike_[v << 4 | (was[x] & 15u)];
            out[x] = static_cast<std::uint8_t>(index[v] | (same ? GifLzwEncoder::kEither : 0));
            facts.present = static_cast<std::uint16_t>(facts.present | 1u << v);
            if (!same) {
                facts.changed = static_cast<std::uint16_t>(facts.changed | 1u << v);
                ++facts.changedCount;
            }
        }
    }
    return facts;
}

void GifFrameEncoder::compress(const GifPicture& now, const GifPicture* shown, bool samePalette, Encoded& out) {
    const bool canChoose = out.transparent >= 0;
    Kind kind{canChoose, {}, {}, static_cast<long>(pixels_.size()), changed_};
    kind.sizes.own = codeSizeFor(highestOf(present_));
    // Unchanged pixels can go transparent, so just the changed indices and the transparent one set
    // this size. With 20 the highest present, 2 the highest changed and 3 transparent, it is 2
    // bits against 5.
    kind.sizes.choosing = codeSizeFor(std::max(highestOf(changedIndices_), out.transparent));
    // The same pixels in the fewest indices, the order kept.
    const auto rankOf = [&](int index) {
        // Counts the present indices below this one: with 2, 5 and 9 present, 5 gets rank 1 and 9
        // gets rank 2.
        return std::popcount(present_ & ((std::uint64_t{1} << index) - 1));
    };
    std::uint64_t changedRanks = 0;
    for (std::uint64_t left = changedIndices_; left != 0; left &= left - 1)
        changedRanks |= std::uint64_t{1} << rankOf(std::countr_zero(left));
    const int fewestTransparent = canChoose ? std::countr_one(changedRanks) : -1;
    kind.fewest.own = codeSizeFor(std::popcount(present_) - 1);
    kind.fewest.choosing = codeSizeFor(std::max(highestOf(changedRanks), fewestTransparent));
    // Renumbering costs a colour table in the frame, so it is tried just where it shortens a code
    // size.
    const bool fewestPays = kind.fewest.own < kind.sizes.own || (canChoose && kind.fewest.choosing < kind.sizes.choosing);
    if (!fewestPays) kind.fewest = {};

    // Counts are unlike beyond a factor of two plus 64: against 400, 864 still matches and 865
    // does not. The 64 keeps small counts from splitting into many kinds.
    const auto unlike = [](long a, long b) { return a > 2 * b + 64 || b > 2 * a + 64; };
    Trial* like = nullptr;
    for (Trial& t : trials_)
        if (t.kind.couldChoose == canChoose && t.kind.sizes == kind.sizes && t.kind.fewest == kind.fewest &&
            !unlike(kind.area, t.kind.area) && !unlike(kind.changed, t.kind.changed))
            like = &t;
    const bool tryAll = like == nullptr || like->since >= kTryAllEvery;
    // No slot fits, so the one used longest ago gives way; unused slots have lastFrame -1 and go
    // first.
    if (like == nullptr)
        like = &*std::min_element(trials_.begin(), trials_.end(),
                                  [](const Trial& a, const Trial& b) { return a.lastFrame < b.lastFrame; });
    // Takes this frame's area and changed count as the new measure of the kind, which lets the
    // slot follow a scene that drifts.
    if (tryAll) *like = Trial{kind, 0, like->winner, false, frames_};
    // The count is 1 after a full try, so the next one comes 24 frames of the kind later.
    ++like->since;
    like->lastFrame = frames_;
    const std::span<const Way> ways = canChoose ? std::span<const Way>(kChoosingWays) : std::span<const Way>(kOwnWays);
    // A slot taken over from a kind with transparent pixels may hold winner 2 or 3, past the end
    // of the two own ways.
    if (like->winner >= ways.size()) like->winner = 0;

    // The table a way's data needs: every index it may write.
    const auto tableBytes = [](int highest, int transparent, const Way& way, int codeSize) {
        // An index beyond the code size does not fit the codes, so the table need not reach it.
        const int written = way.transparentRuns > 0 ? std::max(std::min(highest, (1 << codeSize) - 1), transparent)
                                                    : highest;
        // A highest index of 20 needs 5 bits, so 32 colours and 96 bytes.
        return 3 * (std::size_t{1} << bitsFor(written));
    };
    const int highest = highestOf(present_);
    std::size_t bestWay = like->winner, bestCost = 0;
    int codeSize = 2;
    out.data.clear();
    // Where renumbering won the last full try, the plain pass is skipped; out.data stays empty and
    // the renumbered data is then taken whatever its cost.
    const bool onlyFewest = !tryAll && like->fewestWon && fewestPays;
    for (std::size_t way = 0; way < ways.size() && !onlyFewest; ++way) {
        if (!tryAll && way != like->winner) continue;
        int size = 2;
        encodeIn(pixels_, out.transparent, kind.sizes, ways[way], trial_, size);
        const std::size_t cost = trial_.size() + (ownTable_ ? tableBytes(highest, out.transparent, ways[way], size) : 0);
        if (out.data.empty() || cost < bestCost) {
            out.data.swap(trial_);
            bestWay = way;
            bestCost = cost;
            codeSize = size;
        }
    }
    bool fewest = false;
    const Way& way = ways[bestWay];
    if (fewestPays && (tryAll || like->fewestWon)) {
        gif_rows::IndexTable rank{};
        // Unplaced attributes have index -1, which would be a negative shift in rankOf. The 0 used
        // instead does not show, because no pixel of the rectangle has such an attribute.
        for (std::size_t a = 0; a < 16; ++a)
            rank[a] = static_cast<std::uint8_t>(rankOf(ownTable_ ? static_cast<int>(a) : std::max(indices_[a], 0)));
        indexPixels(now, shown, samePalette, out, rank, fewest_);
        int size = 2;
        encodeIn(fewest_, fewestTransparent, kind.fewest, way, trial_, size);
        const std::size_t cost =
            trial_.size() + tableBytes(std::popcount(present_) - 1, fewestTransparent, way, size);
        if (out.data.empty() || cost < bestCost) {
            out.data.swap(trial_);
            codeSize = size;
            fewest = true;
        }
    }
    like->winner = bestWay;
    // A frame that ran a single numbering has nothing to compare, so the verdict of the last full
    // try stands.
    if (tryAll) like->fewestWon = fewest;
    if (way.transparentRuns == 0) out.transparent = -1;
    else if (fewest) out.transparent = fewestTransparent;

    // The frame's own table, where it has one.
    out.ownColours.clear();
    if (!fewest && !ownTable_) return;
    const auto put = [&](const Rgb6& c) {
        out.ownColours.push_back(to8Bit(c.r));
        out.ownColours.push_back(to8Bit(c.g));
        out.ownColours.push_back(to8Bit(c.b));
    };
    const auto colourOf = [&](int index) { return ownTable_ ? now.palette[static_cast<std::size_t>(index)] : table_.colour(index); };
    const std::size_t count = tableBytes(fewest ? std::popcount(present_) - 1 : highest, out.transparent, way, codeSize) / 3;
    if (fewest) {
        // Rising order matches rankOf, so the colour of rank k lands at entry k.
        for (std::uint64_t left = present_; left != 0; left &= left - 1) put(colourOf(std::countr_zero(left)));
    } else {
        for (int index = 0; index <= highest; ++index) put(colourOf(index));
    }
    // Pads with black up to a power of two, or cuts off colours the codes cannot reach: of 16
    // colours, 4 remain with 2-bit codes in a transparent way.
    out.ownColours.resize(3 * count, 0);
}

// Hands back the code size it chose, which the caller needs to size a frame table. A transparent
// index of -1 does not reach the encoder: ways without transparent runs pass 0 instead.
void GifFrameEncoder::encodeIn(const std::vector<std::uint8_t>& pixels, int transparent, const Sizes& sizes,
                               const Way& way, std::vector<std::uint8_t>& data, int& codeSize) {
    const bool choosing = way.transparentRuns > 0;
    codeSize = choosing ? sizes.choosing : sizes.own;
    data.clear();
    lzw_.encode(pixels.data(), pixels.size(), codeSize, choosing ? transparent : 0, way, data);
}

}  // namespace vt
