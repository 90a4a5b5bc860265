#pragma once
// Single-precision maths for the scenes. Sine, cosine and square root are
// computed in double and rounded once to single, so the same seed draws the
// same pixels whatever the C library's own float routines do.
#include <cmath>

namespace vt {

inline float fsin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float fcos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float fsqrt(float x) { return std::sqrt(x); }  // correctly rounded in IEEE single
inline float fabsSingle(float x) { return std::fabs(x); }

}  // namespace vt
