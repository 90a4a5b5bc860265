#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

TEST(ImageBlock, WorkedExample) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    d.setPixel(100, 50, 5);
    std::vector<float> store(3, 0.0f);
    d.captureBlock(100, 50, 109, 50, store);
    unsigned char bytes[12];
    std::memcpy(bytes, store.data(), 12);
    const unsigned char want[12] = {0x0A, 0, 1, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, want, 12), 0);
    d.putBlock(3, 7, store, PutAction::Copy);
    EXPECT_EQ(d.readPixel(3, 7), 5);
    EXPECT_EQ(d.readPixel(4, 7), 0);
}

}  // namespace
}  // namespace vt
