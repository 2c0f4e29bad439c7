#pragma once
// Translation, rotation and scale of one node: translation lane w 0,
// rotation (x, y, z, w), scale lane w 1.

#include "Runtime/Math/Simd/quaternion.h"

namespace math
{
struct trsX
{
    float4 t;
    float4 q;
    float4 s;

    trsX() : t(0.0f, 0.0f, 0.0f, 0.0f), q(0.0f, 0.0f, 0.0f, 1.0f), s(1.0f, 1.0f, 1.0f, 1.0f) {}
    trsX(const float4& t_, const float4& q_, const float4& s_) : t(t_), q(q_), s(s_) {}
};

inline trsX trsIdentity() { return trsX(); }

// a ⊗ b: b expressed in a's parent space.
inline trsX mul(const trsX& a, const trsX& b)
{
    return trsX(a.t + quatMulVec(a.q, a.s * b.t), quatMul(a.q, b.q), a.s * b.s);
}

// a⁻¹ ⊗ b, with 0 in place of the reciprocal of scale lanes below 1e-9.
inline trsX invMul(const trsX& a, const trsX& b)
{
    float4 rs = rcpsafe(a.s);
    float4 cq = quatConj(a.q);
    return trsX(xyz0(quatMulVec(cq, b.t - a.t) * rs), quatMul(cq, b.q), b.s * rs);
}

} // namespace math
