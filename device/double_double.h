#pragma once
// Numbers carried as the unevaluated sum of two doubles (about 106 bits),
// for the few device values that are rounded to a whole number from a
// formula with a sine or cosine in it. There a double alone may land on the
// wrong side of a half: the values come closer to one than a double can tell.
#include <cmath>

namespace vt::dd {

// hi + lo with |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;
};

// a + b exactly, as a rounded sum and its error.
inline DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| (or a is 0).
inline DoubleDouble quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly, as a rounded product and its error.
inline DoubleDouble twoProduct(double a, double b) {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

inline DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }

inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }

inline DoubleDouble operator*(DoubleDouble a, double b) {
    const DoubleDouble p = twoProduct(a.hi, b);
    return quickTwoSum(p.hi, p.lo + a.lo * b);
}

inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / n for a whole number n small enough to be exact in a double.
inline DoubleDouble operator/(DoubleDouble a, double n) {
    const double q1 = a.hi / n;
    const DoubleDouble back = twoProduct(q1, n);
    const double rest = ((a.hi - back.hi) - back.lo) + a.lo;
    return quickTwoSum(q1, rest / n);
}

inline DoubleDouble abs(DoubleDouble a) { return a.hi < 0.0 || (a.hi == 0.0 && a.lo < 0.0) ? -a : a; }

// Nearest whole number, ties to even. hi alone decides unless it is itself
// half way: a half-integer other than hi lies at least an ulp of hi away,
// further than lo reaches.
inline double nearestEven(DoubleDouble a) {
    const double n = std::nearbyint(a.hi);
    if (std::fabs(a.hi - n) != 0.5 || a.lo == 0.0) return n;
    return a.lo > 0.0 ? std::floor(a.hi) + 1.0 : std::floor(a.hi);
}

// Sine and cosine of 0 <= x <= 8, to within 1e-29.
DoubleDouble sine(double x);
DoubleDouble cosine(double x);

}  // namespace vt::dd
