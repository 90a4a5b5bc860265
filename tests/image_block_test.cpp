// Image blocks: the byte layout, the room and on-screen checks, the five put
// actions and puts at every pixel alignment.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/image_block_rows.h"
#include "platform/headless.h"

namespace vt {
namespace {

std::vector<unsigned char> bytesOf(std::span<const float> store, std::size_t n) {
    std::vector<unsigned char> out(n);
    std::memcpy(out.data(), store.data(), n);
    return out;
}

void expectFatal(const std::function<void()>& call, const char* message) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

class ImageBlockTest : public ::testing::Test {
protected:
    ImageBlockTest() { d.setMode(); }

    // A deterministic picture of all 16 attributes, different in every pixel
    // of a row and from row to row.
    void paintPattern() {
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                d.mutableScreen().at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) / 5) & 15);
    }

    HeadlessPlatform p;
    Device d{p};
};

TEST_F(ImageBlockTest, WorkedExampleBytes) {
    d.setPixel(100, 50, 5);
    std::vector<float> store(5);
    std::memset(store.data(), 0xAB, store.size() * 4);
    d.captureBlock(100, 50, 109, 50, store);
    const std::vector<unsigned char> want = {0x0A, 0, 1, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0,
                                             0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
    EXPECT_EQ(bytesOf(store, 20), want);  // the bytes after the block stay
    EXPECT_EQ(d.screen().graphicsX, 109);
    EXPECT_EQ(d.screen().graphicsY, 50);
}

TEST_F(ImageBlockTest, OnePixelAndPaddingBits) {
    d.setPixel(7, 7, 9);  // planes 0 and 3
    std::vector<float> store(2);
    d.captureBlock(7, 7, 7, 7, store);
    EXPECT_EQ(bytesOf(store, 8), (std::vector<unsigned char>{1, 0, 1, 0, 0x80, 0, 0, 0x80}));

    // Nine pixels of 15 beside a pixel of 15 that is not captured: the bits
    // past the ninth pixel are 0.
    d.fillBox(20, 3, 29, 3, 15);
    std::vector<float> row(5);
    d.captureBlock(20, 3, 28, 3, row);
    EXPECT_EQ(bytesOf(row, 12), (std::vector<unsigned char>{9, 0, 1, 0, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80}));

    // Rows follow each other, four plane rows each; a 300-pixel block has
    // its width's high byte set.
    d.clearScreen();
    d.setPixel(0, 1, 2);
    d.setPixel(299, 0, 4);
    std::vector<float> wide(blockElements(300, 2));
    d.captureBlock(0, 0, 299, 1, wide);
    const auto b = bytesOf(wide, blockBytes(300, 2));
    EXPECT_EQ(b[0], 300 & 0xFF);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 2);
    const std::size_t bpp = 38;                 // ceil(300 / 8)
    EXPECT_EQ(b[4 + 2 * bpp + 37], 0x10);       // row 0, plane 2, pixel 299 = bit 4 of byte 37
    EXPECT_EQ(b[4 + 4 * bpp + 1 * bpp], 0x80);  // row 1, plane 1, pixel 0
    int set = 0;
    for (std::size_t i = 4; i < b.size(); ++i) set += std::popcount(b[i]);
    EXPECT_EQ(set, 2);
}

struct SizeCase {
    int w, h;
    std::size_t bytes, elements;
};

TEST_F(ImageBlockTest, SizesAndRoom) {
    // Block sizes are always a multiple of 4 (4 + 4 * ...) and so is the room
    // a float array gives: "one byte fewer" than a block needs is therefore
    // one element fewer.
    const SizeCase cases[] = {{22, 26, 316, 79}, {201, 201, 20908, 5227}, {15, 15, 124, 31},
                              {1, 1, 8, 2},      {637, 106, 33924, 8481}, {640, 480, 153604, 38401}};
    paintPattern();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(blockBytes(c.w, c.h), c.bytes);
        EXPECT_EQ(blockElements(c.w, c.h), c.elements);
        const std::size_t first = 3;  // the block starts at element 3
        std::vector<float> exact(first + c.elements);
        std::memset(exact.data(), 0xCD, exact.size() * 4);
        const float x2 = static_cast<float>(5 + c.w - 1), y2 = static_cast<float>(c.h - 1);
        EXPECT_NO_THROW(d.captureBlock(5, 0, x2, y2, std::span<float>(exact).subspan(first)));
        const auto all = bytesOf(exact, exact.size() * 4);
        EXPECT_EQ(all[first * 4], c.w & 0xFF);
        EXPECT_EQ(all[first * 4 + 2], c.h & 0xFF);
        EXPECT_EQ(std::vector<unsigned char>(all.begin(), all.begin() + first * 4),
                  std::vector<unsigned char>(first * 4, 0xCD));

        std::vector<float> shortOne(first + c.elements - 1);
        std::memset(shortOne.data(), 0xCD, shortOne.size() * 4);
        expectFatal([&] { d.captureBlock(5, 0, x2, y2, std::span<float>(shortOne).subspan(first)); },
                    kIllegalFunctionCall);
        EXPECT_EQ(bytesOf(shortOne, shortOne.size() * 4), std::vector<unsigned char>(shortOne.size() * 4, 0xCD))
            << "nothing is written on failure";
    }
}

TEST_F(ImageBlockTest, CornersInAnyOrder) {
    paintPattern();
    std::vector<float> a(79), b(79);
    d.captureBlock(190, 190, 211, 215, a);
    d.captureBlock(211.4f, 214.6f, 189.5f, 190.4f, b);  // rounded: (211, 215) and (190, 190)
    EXPECT_EQ(bytesOf(a, 316), bytesOf(b, 316));
    EXPECT_EQ(bytesOf(a, 4), (std::vector<unsigned char>{22, 0, 26, 0}));
    EXPECT_EQ(d.screen().graphicsX, 190);  // the second corner as passed, rounded
    EXPECT_EQ(d.screen().graphicsY, 190);
}

TEST_F(ImageBlockTest, PutMustLieWhollyOnScreen) {
    paintPattern();
    std::vector<float> block(79);
    d.captureBlock(190, 190, 211, 215, block);
    d.clearScreen();
    EXPECT_NO_THROW(d.putBlock(618, 454, block, PutAction::Copy));  // x 618..639, y 454..479
    EXPECT_EQ(d.screen().graphicsX, 618);
    EXPECT_EQ(d.screen().graphicsY, 454);
    const auto before = d.screen().pixels;
    const std::pair<float, float> outside[] = {{619, 454}, {618, 455}, {-1, 0}, {0, -1}, {-0.6f, 0}, {900, 900}};
    for (const auto& corner : outside) {
        const float x = corner.first, y = corner.second;  // clang 14 cannot capture a structured binding
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        expectFatal([&] { d.putBlock(x, y, block, PutAction::Xor); }, kIllegalFunctionCall);
        EXPECT_EQ(d.screen().pixels, before) << "never drawn partly";
    }
    EXPECT_NO_THROW(d.putBlock(-0.5f, 0, block, PutAction::Copy));  // rounds to 0
}

TEST_F(ImageBlockTest, BadStoresAndActions) {
    paintPattern();
    std::vector<float> block(79);
    d.captureBlock(0, 0, 21, 25, block);
    const auto before = d.screen().pixels;
    // The header claims 22 x 26 but the array ends one element early: refused
    // rather than read past the array.
    expectFatal([&] { d.putBlock(0, 0, std::span<const float>(block).first(78), PutAction::Copy); },
                kIllegalFunctionCall);
    expectFatal([&] { d.putBlock(0, 0, std::span<const float>(), PutAction::Copy); }, kIllegalFunctionCall);
    expectFatal([&] { d.putBlock(0, 0, block, static_cast<PutAction>(5)); }, kIllegalFunctionCall);
    expectFatal([&] { d.putBlock(0, 0, block, static_cast<PutAction>(-1)); }, kIllegalFunctionCall);
    EXPECT_EQ(d.screen().pixels, before);
}

TEST_F(ImageBlockTest, EveryActionOnEveryPair) {
    // Row y = old attribute, column x = new attribute; the block holds
    // `new` in every row.
    std::vector<float> block(blockElements(16, 16));
    const auto run = [&](PutAction action) {
        for (int n = 0; n < 16; ++n) d.fillBox(static_cast<float>(n), 0, static_cast<float>(n), 15, n);
        d.captureBlock(0, 0, 15, 15, block);
        for (int o = 0; o < 16; ++o) d.fillBox(100, static_cast<float>(100 + o), 115, static_cast<float>(100 + o), o);
        d.putBlock(100, 100, block, action);
    };
    struct ActionCase {
        PutAction action;
        int (*result)(int o, int n);
    };
    const ActionCase cases[] = {
        {PutAction::Or, [](int o, int n) { return o | n; }},
        {PutAction::And, [](int o, int n) { return o & n; }},
        {PutAction::InverseCopy, [](int, int n) { return 15 - n; }},
        {PutAction::Copy, [](int, int n) { return n; }},
        {PutAction::Xor, [](int o, int n) { return o ^ n; }},
    };
    for (const auto& c : cases) {
        run(c.action);
        for (int o = 0; o < 16; ++o)
            for (int n = 0; n < 16; ++n)
                ASSERT_EQ(d.readPixel(static_cast<float>(100 + n), static_cast<float>(100 + o)), c.result(o, n))
                    << "action " << static_cast<int>(c.action) << " old " << o << " new " << n;
    }
    // The named cases, read straight off the table.
    run(PutAction::And);
    EXPECT_EQ(d.readPixel(100, 109), 0);    // block 0 clears old 9
    EXPECT_EQ(d.readPixel(115, 109), 9);    // block 15 keeps it
    run(PutAction::InverseCopy);
    EXPECT_EQ(d.readPixel(105, 103), 10);   // block 5 gives 10
}

TEST_F(ImageBlockTest, XorTwiceRestoresAndCopyReproduces) {
    paintPattern();
    std::vector<float> block(blockElements(45, 33));
    d.captureBlock(13, 17, 57, 49, block);
    const auto before = d.screen().pixels;
    d.putBlock(301, 222, block, PutAction::Xor);
    EXPECT_NE(d.screen().pixels, before);
    d.putBlock(301, 222, block, PutAction::Xor);
    EXPECT_EQ(d.screen().pixels, before);

    d.putBlock(301, 222, block, PutAction::Copy);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool inBlock = x >= 301 && x < 301 + 45 && y >= 222 && y < 222 + 33;
            const int want = inBlock ? before[static_cast<std::size_t>((y - 222 + 17) * kScreenWidth + x - 301 + 13)]
                                     : before[static_cast<std::size_t>(y * kScreenWidth + x)];
            ASSERT_EQ(d.screen().at(x, y), want) << x << "," << y;
        }
}

TEST_F(ImageBlockTest, PutAtEveryAlignment) {
    // Captured at x = 101 (101 mod 8 = 5), 37 wide so that the last plane
    // byte is partial; put at x = 200 .. 207 with every action, against the
    // pixel-wise result, touching nothing around it.
    paintPattern();
    const auto picture = d.screen().pixels;
    const auto pic = [&](int x, int y) { return picture[static_cast<std::size_t>(y * kScreenWidth + x)]; };
    std::vector<float> block(blockElements(37, 9));
    d.captureBlock(101, 40, 137, 48, block);
    for (int action = 0; action <= 4; ++action) {
        for (int x0 = 200; x0 < 208; ++x0) {
            d.mutableScreen().pixels = picture;
            d.putBlock(static_cast<float>(x0), 300, block, static_cast<PutAction>(action));
            for (int y = 299; y <= 310; ++y)
                for (int x = x0 - 9; x <= x0 + 46; ++x) {
                    const int old = pic(x, y);
                    int want = old;
                    if (x >= x0 && x < x0 + 37 && y >= 300 && y < 309) {
                        const int n = pic(101 + x - x0, 40 + y - 300);
                        const int results[] = {old | n, old & n, 15 - n, n, old ^ n};
                        want = results[action];
                    }
                    ASSERT_EQ(d.screen().at(x, y), want) << "action " << action << " x0 " << x0 << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(ImageBlockTest, CaptureReachingOffScreenReadsZero) {
    // Not done by the show; it must stay inside the screen and the array.
    d.fillBox(0, 0, 639, 479, 15);
    std::vector<float> block(blockElements(4, 1));
    d.captureBlock(-2, 0, 1, 0, block);
    EXPECT_EQ(bytesOf(block, 8), (std::vector<unsigned char>{4, 0, 1, 0, 0x30, 0x30, 0x30, 0x30}));
    std::vector<float> big(blockElements(1000, 2));
    EXPECT_NO_THROW(d.captureBlock(-200, 478, 799, 479, big));
    expectFatal([&] { d.captureBlock(-32768, 0, 32767, 0, big); }, kIllegalFunctionCall);
}

// Every row kernel against the layout read bit by bit, at every width.
class RowKernelTest : public ::testing::TestWithParam<block_rows::Kernel> {
protected:
    void SetUp() override {
        if (!block_rows::available(GetParam())) GTEST_SKIP() << "not on this machine";
    }
    std::mt19937 rng{12345};
    std::uint8_t randomByte() { return static_cast<std::uint8_t>(rng() & 0xFF); }
};

TEST_P(RowKernelTest, PackMatchesTheLayout) {
    for (int w = 1; w <= kScreenWidth; ++w) {
        const std::size_t bpp = block_rows::bytesPerPlane(w);
        std::vector<std::uint8_t> src(static_cast<std::size_t>(w));
        for (auto& v : src) v = randomByte();  // only bits 0..3 count
        std::vector<unsigned char> want(4 * bpp + 8, 0);
        for (int i = 0; i < w; ++i)
            for (std::size_t p = 0; p < 4; ++p)
                if ((src[static_cast<std::size_t>(i)] >> p) & 1)
                    want[p * bpp + static_cast<std::size_t>(i / 8)] |= static_cast<unsigned char>(0x80 >> (i % 8));
        for (std::size_t k = 4 * bpp; k < want.size(); ++k) want[k] = 0x5A;
        std::vector<unsigned char> got(want.size(), 0x5A);  // garbage in the row, and a guard after it
        for (std::size_t k = 0; k < 4 * bpp; ++k) got[k] = randomByte();
        block_rows::pack(GetParam(), src.data(), w, got.data());
        ASSERT_EQ(got, want) << "width " << w;
    }
}

TEST_P(RowKernelTest, PutMatchesPixelByPixel) {
    for (int action = 0; action <= 4; ++action) {
        for (int w = 1; w <= kScreenWidth; w += (w < 140 ? 1 : 37)) {
            const std::size_t bpp = block_rows::bytesPerPlane(w);
            std::vector<unsigned char> planes(4 * bpp);
            for (auto& v : planes) v = randomByte();  // bits past the last pixel set too: they draw nothing
            std::vector<std::uint8_t> dst(static_cast<std::size_t>(w) + 40);
            for (auto& v : dst) v = static_cast<std::uint8_t>(randomByte() & 15);
            std::vector<std::uint8_t> want = dst;
            for (int i = 0; i < w; ++i) {
                int n = 0;
                for (std::size_t p = 0; p < 4; ++p)
                    n |= ((planes[p * bpp + static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1) << p;
                const int o = dst[static_cast<std::size_t>(i)];
                const int results[] = {o | n, o & n, 15 - n, n, o ^ n};
                want[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(results[action]);
            }
            block_rows::put(GetParam(), static_cast<PutAction>(action), planes.data(), w, dst.data());
            ASSERT_EQ(dst, want) << "action " << action << " width " << w;
        }
    }
}

std::string kernelName(const ::testing::TestParamInfo<block_rows::Kernel>& param) {
    switch (param.param) {
        case block_rows::Kernel::Portable: return "Portable";
        case block_rows::Kernel::Sse2: return "Sse2";
        case block_rows::Kernel::Avx2: return "Avx2";
        case block_rows::Kernel::Gfni: return "Gfni";
        case block_rows::Kernel::Avx512: return "Avx512";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Kernels, RowKernelTest,
                         ::testing::Values(block_rows::Kernel::Portable, block_rows::Kernel::Sse2,
                                           block_rows::Kernel::Avx2, block_rows::Kernel::Gfni,
                                           block_rows::Kernel::Avx512),
                         kernelName);

}  // namespace
}  // namespace vt
