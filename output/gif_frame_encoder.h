#pragma once
// One frame of a GIF recording as the file stores it: the rectangle whose
// colours changed since the picture shown before, its pixels as indices of
// the file's colour table, or of a table of the frame's own where that is
// full or where fewer indices make the codes shorter by more than the table
// costs; pixels that did not change transparent where that shortens the code,
// in whichever of a few ways compresses best.
#include <array>
#include <cstdint>
#include <vector>

#include "device/screen.h"
#include "output/gif_colour_table.h"
#include "output/gif_frame_rows.h"
#include "output/gif_lzw.h"

namespace vt {

struct GifPicture {
    std::array<std::uint8_t, kPixelCount> pixels{};
    Palette palette{};
};

class GifFrameEncoder {
public:
    struct Encoded {
        int left = 0, top = 0, width = 0, height = 0;
        int transparent = -1;                 // none
        std::vector<std::uint8_t> ownColours;  // the frame's table, 8 bits a channel; empty: the file's
        std::vector<std::uint8_t> data;        // the image data
    };

    // Colours it places in `table`, which must outlive it.
    explicit GifFrameEncoder(GifColourTable& table) : table_(table) {}

    // `now` as it shows over `shown` (none for the first frame).
    void encode(const GifPicture& now, const GifPicture* shown, Encoded& out);

private:
    using Way = GifLzwEncoder::Way;
    // How the indices of a frame are chosen.
    enum class Table { File, Own, Fewest };
    // What the ways tried on a frame are chosen by, and what is known of its
    // indices: the highest and, for the changed pixels, which there are.
    struct Sizes {
        int own = 2, choosing = 2;  // code sizes: every pixel its own index / with transparent ones
        friend bool operator==(const Sizes&, const Sizes&) = default;
    };
    struct Kind {
        bool couldChoose = false;
        Sizes sizes, fewest;
        long area = -1, changed = -1;
        friend bool operator==(const Kind&, const Kind&) = default;
    };

    void findRectangle(const GifPicture& now, const GifPicture* shown, bool samePalette, Encoded& out) const;
    // The rectangle's pixels through `index`, unchanged ones marked.
    gif_rows::RowFacts indexPixels(const GifPicture& now, const GifPicture* shown, bool samePalette, const Encoded& r,
                                   const gif_rows::IndexTable& index, std::vector<std::uint8_t>& pixels) const;
    // The smallest image data of the ways tried, and the table it needs.
    void compress(const GifPicture& now, const GifPicture* shown, bool samePalette, Encoded& out);
    void encodeIn(const std::vector<std::uint8_t>& pixels, int transparent, const Sizes& sizes, const Way& way,
                  std::vector<std::uint8_t>& data, int& codeSize);

    GifColourTable& table_;
    GifColourTable::Indices indices_{};  // of the palette the last frame was in
    bool ownTable_ = false;              // that palette's colours are not all in the file's table
    // Pairs of an attribute now and one shown (now << 4 | shown) that look
    // alike, for a frame in colours other than the last one's.
    std::array<bool, 256> alike_{};
    std::vector<std::uint8_t> pixels_, fewest_;  // the rectangle's, in the file's (or own) indices and in the fewest
    std::uint64_t present_ = 0, changedIndices_ = 0;  // the indices there are in pixels_, and of changed pixels
    long changed_ = 0;
    GifLzwEncoder lzw_;
    std::vector<std::uint8_t> trial_;

    // Frames of a few kinds on which every way was last tried, and the way
    // that won on each: the winner of one frame mostly wins the next ones of
    // its kind in a scene, and a scene may take turns between kinds (its
    // figures, its banner).
    struct Trial {
        Kind kind;
        int since = 0;  // frames
        std::size_t winner = 0;
        bool fewestWon = false;
        long lastFrame = -1;
    };
    std::array<Trial, 4> trials_{};
    long frames_ = 0;
};

}  // namespace vt
