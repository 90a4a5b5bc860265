// The rows of a GIF frame as the encoder takes them, every kernel against a
// pixel-by-pixel reading; and the file's colour table as a recording fills it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output/gif_colour_table.h"
#include "output/gif_frame_rows.h"
#include "output/gif_lzw.h"

namespace vt {
namespace {

using gif_rows::Kernel;

class GifRowKernel : public ::testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (!gif_rows::available(GetParam())) GTEST_SKIP() << "not on this machine";
    }
};

// Every length up to a row and past the kernels' blocks, rows that change
// everywhere, nowhere and here and there, with and without marking.
TEST_P(GifRowKernel, IndexesMarksAndCountsAsPixelByPixel) {
    std::mt19937 rng(5);
    gif_rows::IndexTable index{};
    for (auto& v : index) v = static_cast<std::uint8_t>(rng() % 64);
    for (std::size_t n = 0; n <= 640; n += (n < 70 ? 1 : 57)) {
        for (const unsigned changeOneIn : {1u, 3u, 1000u}) {
            for (const bool mark : {false, true}) {
                std::vector<std::uint8_t> now(n), was(n), out(n + 16, 0xEE);
                for (std::size_t i = 0; i < n; ++i) {
                    was[i] = static_cast<std::uint8_t>(rng() & 0xFF);  // only the low four bits are the attribute
                    now[i] = rng() % changeOneIn == 0 ? static_cast<std::uint8_t>(rng() & 0xFF) : was[i];
                }
                gif_rows::RowFacts want;
                std::vector<std::uint8_t> wantOut(n + 16, 0xEE);
                for (std::size_t i = 0; i < n; ++i) {
                    const unsigned a = now[i] & 15u;
                    const bool same = mark && now[i] == was[i];
                    wantOut[i] = static_cast<std::uint8_t>(index[a] | (same ? GifLzwEncoder::kEither : 0));
                    want.present = static_cast<std::uint16_t>(want.present | 1u << a);
                    if (!same) {
                        want.changed = static_cast<std::uint16_t>(want.changed | 1u << a);
                        ++want.changedCount;
                    }
                }
                const std::string what = "length " + std::to_string(n) + ", one in " + std::to_string(changeOneIn) +
                                         (mark ? " changed, marked" : " changed, unmarked");
                const gif_rows::RowFacts got = gif_rows::indexRow(GetParam(), now.data(), was.data(), n, index, mark,
                                                                  out.data());
                ASSERT_EQ(out, wantOut) << what;
                ASSERT_EQ(got.present, want.present) << what;
                ASSERT_EQ(got.changed, want.changed) << what;
                ASSERT_EQ(got.changedCount, want.changedCount) << what;
            }
        }
    }
}

std::string kernelName(const ::testing::TestParamInfo<Kernel>& param) {
    return param.param == Kernel::Portable ? "Portable" : "Ssse3";
}

INSTANTIATE_TEST_SUITE_P(Kernels, GifRowKernel, ::testing::Values(Kernel::Portable, Kernel::Ssse3), kernelName);

Palette numbered(int first) {
    Palette p{};
    for (int a = 0; a < 16; ++a) p[static_cast<std::size_t>(a)] = {static_cast<std::uint8_t>((first + a) % 64), 1, 2};
    return p;
}

// A colour already there keeps its index; a new one takes its attribute's
// index where free, else the lowest free one; once full, the attributes left
// unplaced stay so and the table says it.
TEST(GifColourTable, PlacesEachColourOnce) {
    GifColourTable table;
    const Palette start = numbered(0);
    table.start(start);
    for (int a = 0; a < 16; ++a) EXPECT_EQ(table.colour(a), start[static_cast<std::size_t>(a)]);

    Palette mixed = start;
    mixed[3] = {40, 40, 40};  // new: attribute 3's index is taken, so the lowest free one
    mixed[5] = start[9];      // there already, at 9
    GifColourTable::Indices indices;
    indices.fill(-1);
    ASSERT_TRUE(table.place(mixed, 1u << 3 | 1u << 5 | 1u << 7, indices));
    EXPECT_EQ(indices[3], 16);
    EXPECT_EQ(indices[5], 9);
    EXPECT_EQ(indices[7], 7);
    EXPECT_EQ(indices[0], -1) << "not asked for";
    EXPECT_EQ(table.colour(16), (Rgb6{40, 40, 40}));

    // Forty-eight free places less the one taken: three palettes of sixteen
    // new colours fill it, and one colour is left out.
    int placed = 0;
    bool full = false;
    for (int k = 0; k < 3; ++k) {
        Palette fresh{};
        for (int a = 0; a < 16; ++a) fresh[static_cast<std::size_t>(a)] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(a), 63};
        GifColourTable::Indices in;
        in.fill(-1);
        full = !table.place(fresh, 0xFFFF, in) || full;
        for (int a = 0; a < 16; ++a) {
            const int at = in[static_cast<std::size_t>(a)];
            if (at < 0) continue;
            ++placed;
            EXPECT_EQ(table.colour(at), fresh[static_cast<std::size_t>(a)]);
        }
    }
    EXPECT_TRUE(full);
    EXPECT_EQ(placed, 47);
    std::vector<std::uint8_t> bytes;
    table.put(bytes);
    EXPECT_EQ(bytes.size(), 3u * GifColourTable::kSize);
}

}  // namespace
}  // namespace vt
