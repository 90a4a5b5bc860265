#pragma once
// The whole numbers drawEllipse derives from its arguments, worked out
// another way than the device does, to check it against: exactly in
// integers where the formula is rational, with long double sine and cosine
// where it is not.
#include <cmath>
#include <cstdint>

namespace vt::reference {

// n / 2^shift rounded to the nearest integer, ties to even; n >= 0.
inline std::int64_t shiftNearestEven(std::uint64_t n, int shift) {
    if (shift <= 0) return static_cast<std::int64_t>(n << -shift);
    const std::uint64_t q = n >> shift, rest = n & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return static_cast<std::int64_t>(q + ((rest > half || (rest == half && (q & 1))) ? 1 : 0));
}

// A positive single as m * 2^e with m a whole number below 2^24.
struct Binary {
    std::uint64_t m;
    int e;
};
inline Binary binaryOf(float x) {
    int e = 0;
    const float fraction = std::frexp(x, &e);
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 24)), e - 24};
}

// r * 0.70710677 (as a single), 1 <= r <= 32767.
inline int eighthLength(int r) {
    const Binary c = binaryOf(0.70710677f);
    return static_cast<int>(shiftNearestEven(c.m * static_cast<std::uint64_t>(r), -c.e));
}

// The aspect factor of an aspect 0 < a <= 2^24: a * 256 up to 1, else 256 / a.
inline int aspectFactor(float a) {
    const Binary b = binaryOf(a);
    if (a <= 1.0f) return static_cast<int>(shiftNearestEven(b.m, -(b.e + 8)));
    // 256 / a = 2^(8 - e) / m, with 8 - e <= 31 for the aspects checked.
    const std::uint64_t n = std::uint64_t{1} << (8 - b.e);
    const std::uint64_t q = n / b.m, rest = n % b.m;
    return static_cast<int>(q + ((2 * rest > b.m || (2 * rest == b.m && (q & 1))) ? 1 : 0));
}

// The position of an angle and how far the unrounded value lies from the
// nearest half. The long double value is within 2e-14 of the exact one for
// every radius up to 32767, so a position is decided where the margin is
// above kDecisiveMargin.
constexpr long double kDecisiveMargin = 1e-12L;
struct Position {
    int value;
    long double margin;
};

inline Position anglePosition(float theta, int r) {
    const int r45 = eighthLength(r);
    // 24 by 24 bits: exact in a long double.
    const int k = static_cast<int>(std::floor(static_cast<long double>(theta) * static_cast<long double>(1.2732395f)));
    static constexpr int kMultiple[] = {0, 2, 2, 4, 4, 6, 6, 8, 8};
    static constexpr int kSign[] = {1, -1, 1, -1, 1, -1, 1, -1, 1};
    static constexpr bool kSine[] = {true, false, false, true, true, false, false, true, true};
    const long double t = std::fabs(kSine[k] ? std::sin(static_cast<long double>(theta))
                                              : std::cos(static_cast<long double>(theta)));
    const long double v = static_cast<long double>(kMultiple[k] * r45) + kSign[k] * (r * t);
    return {static_cast<int>(std::nearbyint(v)), std::fabs(v - std::floor(v) - 0.5L)};
}

}  // namespace vt::reference
