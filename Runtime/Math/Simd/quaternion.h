#pragma once
// Quaternions as float4 (x, y, z, w), multiplied as Hamilton products: in
// quatMul(a, b) the rotation b applies first.

#include "Runtime/Math/Simd/fast.h"

namespace math
{
inline float4 quatIdentity() { return float4(0.0f, 0.0f, 0.0f, 1.0f); }

inline float4 quatMul(const float4& a, const float4& b)
{
    const float4 signs(1.0f, 1.0f, 1.0f, -1.0f);
    return broadcast<3>(a) * b + shuffle<0, 1, 2, 0>(a) * shuffle<3, 3, 3, 0>(b) * signs +
           shuffle<1, 2, 0, 1>(a) * shuffle<2, 0, 1, 1>(b) * signs - shuffle<2, 0, 1, 2>(a) * shuffle<1, 2, 0, 2>(b);
}

inline float4 quatConj(const float4& q) { return q * float4(-1.0f, -1.0f, -1.0f, 1.0f); }

// v rotated by the unit quaternion q; lane w of the result is 0.
inline float4 quatMulVec(const float4& q, const float4& v)
{
    float4 u = xyz0(q);
    float4 t = cross(u, v) * 2.0f;
    return xyz0(v + t * broadcast<3>(q) + cross(u, t));
}

// q with its x, y, z scaled by w, renormalised: the share w of q's rotation.
inline float4 quatWeight(const float4& q, float w) { return normalize(float4(q.x * w, q.y * w, q.z * w, q.w)); }

// b negated when its dot product with a is negative, so sums stay on one
// hemisphere; a zero a (an empty accumulator, whose dot product may be -0)
// never negates.
inline float4 quatAlign(const float4& a, const float4& b) { return dot(a, b) < 0.0f ? -b : b; }

// A partial blend sum q filled up with the weight r of the identity, on q's
// own hemisphere: (0, 0, 0, r) added to a sum of negative w would turn the
// blend the long way round.
inline float4 quatFillIdentity(const float4& q, float r) { return normalize(q + float4(0.0f, 0.0f, 0.0f, q.w < 0.0f ? -r : r)); }

// Rotation by angle (radians) about a unit axis.
inline float4 quatAxisAngle(const float4& axis, float angle)
{
    float s = std::sin(0.5f * angle);
    return float4(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
}

// The shortest arc turning direction from onto direction to, not normalised:
// (cross(from, to), dot(from, to) + |from| |to|).
inline float4 quatArcRotate(const float4& from, const float4& to)
{
    float4 c = cross(from, to);
    c.w = dot3(from, to) + length3(from) * length3(to);
    return c;
}

// The columns of the rotation matrix of the unit quaternion q (lane w 0).
void quatToMatrix(const float4& q, float4& c0, float4& c1, float4& c2);

} // namespace math
