// The lengths, factors and positions of drawEllipse, each rounded once from
// the exact value of its formula.
#include "device/ellipse_geometry.h"

#include <cmath>

#include "device/double_double.h"

namespace vt {

namespace {

constexpr float kHalfRoot2 = 0.70710677f;  // sqrt(2) / 2 as a single
constexpr float kFourOverPi = 1.2732395f;  // 4 / pi as a single

int nearestEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

int eighthLength(int r) {
    // 15 bits times 24 bits: the double product is exact.
    return nearestEven(static_cast<double>(r) * static_cast<double>(kHalfRoot2));
}

AspectFactor aspectFactor(std::optional<float> aspect) {
    if (!aspect) return {};
    const double a = *aspect;
    // Never passed by the show. Zero, negative and NaN aspects take the
    // limit of a vanishing aspect: f = 0 on y, the horizontal diameter.
    if (!(a > 0.0)) return {0, false};
    // Scaling by 256 is exact.
    if (a <= 1.0) return {nearestEven(a * 256.0), false};
    // A single above 1 is a multiple of 2^-23, so 256 / a is either a
    // half-integer or at least 2^-24 / a, a relative 2^-32 of the quotient,
    // away from every half-integer. The double quotient is off by at most a
    // relative 2^-53 and so rounds the same way.
    return {nearestEven(256.0 / a), true};
}

int anglePosition(float theta, int r, int r45) {
    // The octant comes from the product of the two singles, exact in a
    // double: rounding it to single first would move angles just below an
    // octant boundary over it.
    const int k = static_cast<int>(std::floor(static_cast<double>(theta) * static_cast<double>(kFourOverPi)));
    // r |sin theta| and r |cos theta| come as close to a half as 1e-12 and
    // closer, nearer than a double can tell, so they are carried to 106 bits;
    // the error left, below 1e-24, could only matter at an exact half, and
    // there is none: sin and cos of a nonzero rational are transcendental.
    const bool sine = k == 0 || k == 3 || k == 4 || k == 7 || k == 8;
    const dd::DoubleDouble t = dd::abs(sine ? dd::sine(theta) : dd::cosine(theta));
    const dd::DoubleDouble offset = t * static_cast<double>(r);
    // By the table of positions: an even multiple of r45, less the offset
    // for odd k, plus it for even k.
    const int multiple = (k + 1) / 2 * 2;
    const bool minus = k % 2 == 1;
    const dd::DoubleDouble base{static_cast<double>(multiple * r45), 0.0};
    return static_cast<int>(dd::nearestEven(minus ? base - offset : base + offset));
}

}  // namespace vt
