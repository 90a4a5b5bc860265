#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "device/device.h"
#include "platform/headless.h"

namespace vt {
namespace {

using Points = std::set<std::pair<int, int>>;

Points pixelsOf(const Device& d, int attribute) {
    Points out;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (d.screen().at(x, y) == attribute) out.insert({x, y});
    return out;
}

TEST(Ellipse, RadiusThreeCircle) {
    HeadlessPlatform p;
    Device d(p);
    d.setMode();
    d.drawEllipse(100, 100, 3, 4);
    Points want;
    for (auto [dx, dy] : {std::pair{3, 0}, {0, 3}, {3, 1}, {1, 3}, {2, 2}})
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) want.insert({100 + sx * dx, 100 + sy * dy});
    EXPECT_EQ(want.size(), 16u);
    EXPECT_EQ(pixelsOf(d, 4), want);
    EXPECT_EQ(d.screen().graphicsX, 100);
    EXPECT_EQ(d.screen().graphicsY, 100);
}

}  // namespace
}  // namespace vt
