#pragma once
// The whole numbers drawEllipse derives from its arguments. Each is the
// exact value of its formula rounded to the nearest integer, ties to even:
// never a value whose parts were rounded to single on the way.
#include <optional>

namespace vt {

// Length of one eighth of the outline of radius r (0..32767) in positions:
// r * 0.70710677, the single nearest sqrt(2)/2.
int eighthLength(int r);

// The aspect factor in 256ths and the axis it shrinks: aspect * 256 on y
// for an aspect up to 1, 256 / aspect on x above 1, 256 on x without one.
struct AspectFactor {
    int f = 256;
    bool onX = true;
};
AspectFactor aspectFactor(std::optional<float> aspect);

// Position along the outline (0..8 * r45, counter-clockwise from the point
// right of the centre) of the angle 0 <= theta <= 6.2831855.
int anglePosition(float theta, int r, int r45);

}  // namespace vt
