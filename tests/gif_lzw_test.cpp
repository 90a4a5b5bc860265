// The GIF image data of our own encoder, read back by giflib: every pixel as
// it was given, or for one that could be either, its own index or the
// transparent one as the way asks; through the table's filling, clearing and
// code widths.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "output/gif_lzw.h"

namespace vt {
namespace {

using Clearing = GifLzwEncoder::Clearing;
using Way = GifLzwEncoder::Way;
constexpr std::uint8_t kEither = GifLzwEncoder::kEither;

// A one-image GIF of w x h around the image data, with a table of 64 colours.
std::vector<std::uint8_t> gifAround(const std::vector<std::uint8_t>& data, int w, int h) {
    std::vector<std::uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    const auto put16 = [&](int v) {
        g.push_back(static_cast<std::uint8_t>(v & 0xFF));
        g.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(w);
    put16(h);
    g.insert(g.end(), {0xF5, 0, 0});
    for (int i = 0; i < 64; ++i) g.insert(g.end(), {static_cast<std::uint8_t>(i * 4), 0, 0});
    g.push_back(0x2C);
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    g.push_back(0);
    g.insert(g.end(), data.begin(), data.end());
    g.push_back(0x3B);
    return g;
}

// The pixels giflib reads from it; empty when it cannot.
std::vector<std::uint8_t> decoded(const std::vector<std::uint8_t>& file) {
    struct Source {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } source{&file};
    const InputFunc read = [](GifFileType* gif, GifByteType* out, int n) -> int {
        auto* s = static_cast<Source*>(gif->UserData);
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), s->bytes->size() - s->at);
        std::memcpy(out, s->bytes->data() + s->at, count);
        s->at += count;
        return static_cast<int>(count);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    if (gif == nullptr) return {};
    std::vector<std::uint8_t> pixels;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& image = gif->SavedImages[0];
        pixels.assign(image.RasterBits,
                      image.RasterBits + static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height);
    }
    DGifCloseFile(gif, &error);
    return pixels;
}

struct LzwCase {
    const char* name;
    int w, h, codeSize, transparent;
    std::function<std::uint8_t(int i, std::mt19937&)> pixel;
};

void PrintTo(const LzwCase& c, std::ostream* os) { *os << c.name; }

class GifLzw : public ::testing::TestWithParam<LzwCase> {};

// How long the run of pixels marked kEither through each pixel is (0 for
// those not marked).
std::vector<std::size_t> runLengths(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::size_t> runs(pixels.size(), 0);
    for (std::size_t i = 0; i < pixels.size();) {
        if ((pixels[i] & kEither) == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < pixels.size() && (pixels[j] & kEither) != 0) ++j;
        std::fill(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j), j - i);
        i = j;
    }
    return runs;
}

TEST_P(GifLzw, GiflibReadsBackEveryPixelInEveryWay) {
    const LzwCase& c = GetParam();
    std::mt19937 random(7);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = c.pixel(static_cast<int>(i), random);
    const std::vector<std::size_t> runs = runLengths(pixels);
    GifLzwEncoder encoder;
    // All as their own; every unchanged pixel transparent; runs of five and up.
    for (const std::size_t transparentRuns : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
        for (const Clearing clearing : {Clearing::WhenFull, Clearing::WhenWorse}) {
            const std::string way = "transparent runs from " + std::to_string(transparentRuns) + ", " +
                                    (clearing == Clearing::WhenFull ? "cleared when full" : "cleared when worse");
            // Without a choice every index must fit the code.
            const bool own = transparentRuns == 0;
            const int codeSize = own ? GifLzwEncoder::kMaxCodeSize : c.codeSize;
            std::vector<std::uint8_t> data;
            encoder.encode(pixels.data(), pixels.size(), codeSize, c.transparent, Way{transparentRuns, clearing}, data);
            ASSERT_EQ(data.front(), codeSize) << way;
            const std::vector<std::uint8_t> back = decoded(gifAround(data, c.w, c.h));
            ASSERT_EQ(back.size(), pixels.size()) << way << ": giflib could not read it";
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const int ownIndex = pixels[i] & ~kEither;
                if ((pixels[i] & kEither) == 0 || own) {
                    ASSERT_EQ(back[i], ownIndex) << way << ", pixel " << i;
                } else if (ownIndex < (1 << codeSize)) {
                    ASSERT_TRUE(back[i] == ownIndex || back[i] == c.transparent)
                        << way << ", pixel " << i << ": " << int{back[i]};
                    ASSERT_EQ(back[i], runs[i] >= transparentRuns ? c.transparent : ownIndex)
                        << way << ", pixel " << i << " in a run of " << runs[i];
                } else {
                    ASSERT_EQ(back[i], c.transparent) << way << ", pixel " << i << ": its own index is too large";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, GifLzw,
    ::testing::Values(
        LzwCase{"OnePixel", 1, 1, 2, 3, [](int, std::mt19937&) { return std::uint8_t{2}; }},
        LzwCase{"OneUnchangedPixel", 1, 1, 2, 1, [](int, std::mt19937&) { return std::uint8_t{kEither | 1}; }},
        // A run long enough to reach twelve-bit codes within its strings.
        LzwCase{"ALongRunOfOneIndex", 640, 400, 4, 15, [](int, std::mt19937&) { return std::uint8_t{9}; }},
        // Noise fills the table many times over: clear codes, widths back to the start.
        LzwCase{"NoiseOfSixteenIndices", 640, 300, 4, 0,
                [](int, std::mt19937& r) { return static_cast<std::uint8_t>(r() % 16); }},
        LzwCase{"NoiseOfSixtyFourIndices", 640, 100, 6, 63,
                [](int, std::mt19937& r) { return static_cast<std::uint8_t>(r() % 63); }},
        LzwCase{"NoiseInTwoBitCodes", 333, 77, 2, 3,
                [](int, std::mt19937& r) { return static_cast<std::uint8_t>(r() % 3); }},
        // Unchanged noise with changed stripes: the choice at every pixel.
        LzwCase{"UnchangedNoiseAroundChangedStripes", 512, 200, 4, 5,
                [](int i, std::mt19937& r) {
                    const int x = i % 512;
                    if (x % 64 < 8) return static_cast<std::uint8_t>(r() % 5);
                    return static_cast<std::uint8_t>(kEither | r() % 16);
                }},
        // Unchanged pixels whose indices the three-bit code cannot hold.
        LzwCase{"UnchangedIndicesAboveTheCode", 300, 100, 3, 7,
                [](int i, std::mt19937& r) {
                    if (i % 7 == 0) return static_cast<std::uint8_t>(r() % 7);
                    return static_cast<std::uint8_t>(kEither | r() % 16);
                }},
        // Runs of one index, changed and not, of every length up to a few hundred.
        LzwCase{"RunsOfEveryLength", 640, 200, 4, 2,
                [](int i, std::mt19937&) {
                    const int run = i / 97 % 300, k = i / 97;
                    return static_cast<std::uint8_t>((k % 3 == 0 ? kEither : 0) | (run % 2 == 0 ? 6 : k % 16 == 2 ? 3 : k % 16));
                }}),
    [](const auto& param) { return std::string(param.param.name); });

// Unchanged pixels cost next to nothing wherever they lie: noise that did
// not change, written as either, against the same written as it is.
TEST(GifLzwChoice, UnchangedNoiseCostsNextToNothing) {
    std::mt19937 random(3);
    std::vector<std::uint8_t> pixels(640 * 200);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(kEither | random() % 16);
    pixels[1000] = 4;  // one pixel changed
    GifLzwEncoder encoder;
    std::vector<std::uint8_t> own, either;
    encoder.encode(pixels.data(), pixels.size(), 4, 0, Way{0, Clearing::WhenFull}, own);
    encoder.encode(pixels.data(), pixels.size(), 4, 0, Way{1, Clearing::WhenFull}, either);
    EXPECT_LT(either.size() * 50, own.size()) << either.size() << " bytes against " << own.size();
}

}  // namespace
}  // namespace vt
