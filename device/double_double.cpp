// Sine and cosine in double-double: the argument is brought to |t| <= pi/4
// around a multiple of pi/2, then the Taylor series is summed.
#include "device/double_double.h"

namespace vt::dd {

namespace {

// pi/2 in three parts. The first two have at most 33 bits, so j times them
// is exact for j <= 5, and so is x - j * kHalfPi1 for every double x in
// [pi/4, 8]: both lie on the grid of x's ulp and the result is below 1.
// What the three parts leave out is below 2e-37.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0.63661977236758134;

struct Reduced {
    DoubleDouble t;  // x - quadrant * pi/2, |t| <= pi/4 (and a hair)
    int quadrant;
};

Reduced reduce(double x) {
    const int j = static_cast<int>(std::nearbyint(x * kTwoOverPi));
    const double jd = j;
    const DoubleDouble head = twoSum(x - jd * kHalfPi1, -(jd * kHalfPi2));
    return {head - twoProduct(jd, kHalfPi3), j};
}

// Sixteen terms: for |t| <= 0.8 the first one left out is below 1e-36.
constexpr int kTerms = 16;

// t - t^3/3! + t^5/5! - ..., by Horner's rule from the last term.
DoubleDouble sineSeries(DoubleDouble t) {
    const DoubleDouble u = t * t;
    DoubleDouble sum{1.0, 0.0};
    for (int n = kTerms; n >= 1; --n) sum = DoubleDouble{1.0, 0.0} - u * sum / (2.0 * n * (2.0 * n + 1.0));
    return t * sum;
}

// 1 - t^2/2! + t^4/4! - ...
DoubleDouble cosineSeries(DoubleDouble t) {
    const DoubleDouble u = t * t;
    DoubleDouble sum{1.0, 0.0};
    for (int n = kTerms; n >= 1; --n) sum = DoubleDouble{1.0, 0.0} - u * sum / ((2.0 * n - 1.0) * 2.0 * n);
    return sum;
}

}  // namespace

DoubleDouble sine(double x) {
    const Reduced r = reduce(x);
    switch (r.quadrant & 3) {
        case 0: return sineSeries(r.t);
        case 1: return cosineSeries(r.t);
        case 2: return -sineSeries(r.t);
        default: return -cosineSeries(r.t);
    }
}

DoubleDouble cosine(double x) {
    const Reduced r = reduce(x);
    switch (r.quadrant & 3) {
        case 0: return cosineSeries(r.t);
        case 1: return -sineSeries(r.t);
        case 2: return -cosineSeries(r.t);
        default: return sineSeries(r.t);
    }
}

}  // namespace vt::dd
