#include <gtest/gtest.h>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

TEST(Random, FirstValuesFromTheInitialState) {
    HeadlessPlatform p;
    Device d(p);
    EXPECT_FLOAT_EQ(d.random(), 0.7055475f);
    EXPECT_FLOAT_EQ(d.random(), 0.5334240f);
    EXPECT_FLOAT_EQ(d.random(), 0.5795186f);
}

}  // namespace
}  // namespace vt
