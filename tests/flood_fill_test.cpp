#include <gtest/gtest.h>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

TEST(FloodFill, WholeScreen) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    d.floodFill(320, 240, 3);
    for (auto v : d.screen().pixels) ASSERT_EQ(v, 3);
}

}  // namespace
}  // namespace vt
