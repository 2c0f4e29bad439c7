#pragma once
// Approximations and guarded operations the skeleton and motion routines are
// specified with; results differ from the C library's in the last bits.

#include "Runtime/Math/Simd/float4.h"

#include <cstdint>
#include <cstring>

namespace math
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kRcpEpsilon = 1e-9f;

// 1/x, or 0 where |x| is below 1e-9: scales of 0 give 0 instead of infinities.
inline float rcpsafe(float x) { return std::fabs(x) < kRcpEpsilon ? 0.0f : 1.0f / x; }
inline float4 rcpsafe(const float4& a) { return float4(rcpsafe(a.x), rcpsafe(a.y), rcpsafe(a.z), rcpsafe(a.w)); }

// Reciprocal square root: a first estimate refined by two Newton steps.
inline float rsqrt(float x)
{
    float e = 1.0f / std::sqrt(x);
    e = e * (1.5f - 0.5f * x * e * e);
    return e * (1.5f - 0.5f * x * e * e);
}

// Four-lane normalisation through rsqrt; a zero vector gives non-finite lanes.
inline float4 normalize(const float4& a) { return a * rsqrt(dot(a, a)); }
inline float4 normalize3(const float4& a) { return xyz0(a) * rsqrt(dot3(a, a)); }
// One square root and one division, for per-frame paths that need single
// precision only (about half the cost of the rsqrt form).
inline float4 normalizeSqrt(const float4& a) { return a * (1.0f / std::sqrt(dot(a, a))); }

// Base-2 logarithm and exponential from the float's exponent and a
// polynomial of its mantissa; log2 of x <= 0 is -infinity.
float log2_fast(float x);
float exp2_fast(float x);
// x^y for x >= 0 through the two above; 0^y is 0 for y > 0.
inline float pow_fast(float x, float y) { return x <= 0.0f ? (y > 0.0f ? 0.0f : 1.0f) : exp2_fast(y * log2_fast(x)); }

// Polynomial sine and cosine, reduced to [-pi, pi].
float sin_fast(float x);
float cos_fast(float x);
// Polynomial arc tangent: on [0, 1] the series, above it pi/2 - atan(1/x).
float atan_fast(float x);
// Arc cosine of c clamped to [-1, 1] through atan_fast(|sqrt(1 - c^2) / c|).
float acos_fast(float c);

} // namespace math
