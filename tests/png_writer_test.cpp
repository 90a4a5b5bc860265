/*
 * Checks the picture output from three sides: colours of an encoded PNG as libpng reads them back,
 * the unpacking of a planar block held in floats, and file writes that fail. The encoder test goes
 * through a full round trip, so it depends on pixel values and size, not on how the file is
 * compressed. The tests share no state; the last one works in a folder of its own on disk.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "output/file.h"
#include "output/png_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

TEST(PngWriter, ColoursAreTheSixBitChannelsScaledTo255) {
    Palette pal = defaultPalette();
    pal[3] = {1, 32, 62};
    // Entry 3, the changed one, is used twice, so a wrong channel order shows at both ends of the
    // picture.
    const std::vector<std::uint8_t> attrs = {0, 3, 15, 9, 4, 3};  // 3 x 2
    const auto png = encodePng(3, 2, attrs, pal);
    EXPECT_EQ(png, encodePng(3, 2, attrs, pal)) << "same picture, same bytes";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks libpng for tightly packed rows, which is why pixel i starts at byte 3
    // * i below.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    for (std::size_t i = 0; i < attrs.size(); ++i) {
        const Rgb6 c = pal[attrs[i]];
        EXPECT_EQ(rgb[3 * i], to8Bit(c.r)) << i;
        EXPECT_EQ(rgb[3 * i + 1], to8Bit(c.g)) << i;
        EXPECT_EQ(rgb[3 * i + 2], to8Bit(c.b)) << i;
    }
    EXPECT_EQ(to8Bit(1), 4);
    // 32 * 255 / 63 is about 129.5, so a scale that cut off the fraction would give 129 and fail
    // here.
    EXPECT_EQ(to8Bit(32), 130);
    EXPECT_EQ(to8Bit(63), 255);
}

// A 10 x 1 block whose leftmost pixel is 5: header, then planes 0..3.
TEST(PngWriter, UnpacksTheBlockLayout) {
    // Width 10 and height 1 come low byte first. Ten pixels take two bytes a plane, so 4 + 4 * 2 =
    // 12 bytes; the top bit is set in planes 0 and 2, giving 1 + 4 = 5.
    const unsigned char bytes[12] = {0x0A, 0, 1, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0};
    // Four floats hold 16 bytes, more than the block: the 12 expected below must come from its
    // header, not from the size of the store.
    std::vector<float> store(4, 0.0f);
    std::memcpy(store.data(), bytes, sizeof bytes);
    EXPECT_EQ(blockBytesOf(store).size(), 12u);
    const BlockPicture pic = unpackBlock(store);
    EXPECT_EQ(pic.width, 10);
    EXPECT_EQ(pic.height, 1);
    EXPECT_EQ(pic.attributes, (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Two floats are 8 bytes, fewer than the 12 the header calls for.
    EXPECT_THROW(blockBytesOf(std::span<const float>(store).first(2)), std::invalid_argument);
}

TEST(PngWriter, FailedWriteLeavesNothingBehind) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("vt-png-test-" + std::to_string(::getpid()));
    fs::create_directories(dir / "taken");
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    writeFileAtomically(dir / "ok.bin", bytes);
    EXPECT_EQ(fs::file_size(dir / "ok.bin"), 3u);
    EXPECT_THROW(writeFileAtomically(dir / "taken", bytes), OutputError);  // a directory is in the way
    EXPECT_THROW(writeFileAtomically(dir / "missing" / "x.bin", bytes), OutputError);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // Directory iteration has no set order. An exact list also catches a temporary file left by
    // either failed write.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"ok.bin", "taken"}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
