// The whole numbers drawEllipse derives from its arguments, against their
// exact values worked out another way: every radius, every aspect with
// three decimals, and a sample of angle positions (ellipse-rounding-check
// walks all radii up to 300 with every angle of four decimals).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "device/ellipse_geometry.h"
#include "tools/ellipse_rounding/reference.h"

namespace vt {
namespace {

using reference::kDecisiveMargin;

TEST(EllipseRounding, ValuesAtTheEdgeOfAHalf) {
    struct Case {
        const char* what;
        int got, want;
    };
    const Case cases[] = {
        {"r45 of 5741 is 4059.49996; its single product is 4059.5", eighthLength(5741), 4059},
        {"r45 of 14437 is 10208.50043; its single product is 10208.5", eighthLength(14437), 10209},
        {"256 / 20.48 is 12.50000028; the single quotient is 12.5", aspectFactor(20.48f).f, 13},
        {"0.400390625 * 256 is exactly 102.5", aspectFactor(0.400390625f).f, 102},
        {"256 / 512 is exactly 0.5", aspectFactor(512.0f).f, 0},
        {"3.5068 on radius 7 is 22.5000004; in singles 22.5", anglePosition(3.5068f, 7, 5), 23},
        // Found by search, within 1.4e-12, 3.7e-12 and 7.9e-12 of a half.
        {"0x1.03e6dap-5 on radius 25015", anglePosition(0x1.03e6dap-5f, 25015, eighthLength(25015)), 793},
        {"0x1.9502dap+0 on radius 133", anglePosition(0x1.9502dap+0f, 133, eighthLength(133)), 189},
        {"0x1.f5d37ep+0 on radius 7115", anglePosition(0x1.f5d37ep+0f, 7115, eighthLength(7115)), 12763},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_FALSE(aspectFactor(0.400390625f).onX);
    EXPECT_TRUE(aspectFactor(20.48f).onX);
    EXPECT_EQ(aspectFactor(std::nullopt).f, 256);
}

TEST(EllipseRounding, EveryRadiusGetsTheNearestEighth) {
    for (int r = 1; r <= 32767; ++r) ASSERT_EQ(eighthLength(r), reference::eighthLength(r)) << "radius " << r;
    EXPECT_EQ(eighthLength(0), 0);
}

TEST(EllipseRounding, EveryAspectWithThreeDecimals) {
    // 0.001 .. 1.000 scale y by aspect * 256, 1.001 .. 100.000 x by 256 / aspect.
    for (int i = 1; i <= 100000; ++i) {
        const float aspect = static_cast<float>(i) / 1000.0f;  // the single nearest i / 1000
        const AspectFactor got = aspectFactor(aspect);
        ASSERT_EQ(got.f, reference::aspectFactor(aspect)) << "aspect " << aspect;
        ASSERT_EQ(got.onX, i > 1000) << "aspect " << aspect;
    }
}

// Angle positions, compared with the long double reference: the angle
// i / 10000 as a single and the radius r.
void expectPosition(int i, int r) {
    const float theta = static_cast<float>(i) / 10000.0f;
    const reference::Position want = reference::anglePosition(theta, r);
    ASSERT_GT(want.margin, kDecisiveMargin) << "the reference cannot decide angle " << theta << " radius " << r;
    ASSERT_EQ(anglePosition(theta, r, eighthLength(r)), want.value) << "angle " << theta << " radius " << r;
}

TEST(EllipseRounding, AnglePositionsOfFourDecimalAnglesSampled) {
    constexpr int kAngles = 62832;  // 0.0000 .. 6.2831
    // Every angle on radius 7 (where angle 3.5068 lands 4e-7 past a tie) and on the largest radius.
    for (int r : {7, 300})
        for (int i = 0; i < kAngles; ++i) expectPosition(i, r);
    // A spread of the other pairs.
    for (std::uint64_t j = 0; j < 100000; ++j)
        expectPosition(static_cast<int>(j * 2654435761u % kAngles), static_cast<int>(1 + j * 40503u % 300));
}

TEST(EllipseRounding, AnglePositionsOnLargeRadiiSampled) {
    // Single angles anywhere in 0 .. 2 pi on radii up to 32767, where the
    // table's multiples of r45 are large.
    for (std::uint64_t j = 0; j < 20000; ++j) {
        const float theta = static_cast<float>(j * 2654435761u % 62831853u) / 10000000.0f;
        const int r = static_cast<int>(1 + j * 977u % 32767);
        const reference::Position want = reference::anglePosition(theta, r);
        ASSERT_GT(want.margin, kDecisiveMargin) << theta << " " << r;
        ASSERT_EQ(anglePosition(theta, r, eighthLength(r)), want.value) << "angle " << theta << " radius " << r;
    }
}

}  // namespace
}  // namespace vt
