#pragma once
// An affine transform as three axis columns (lane w 0) and a translation
// column (lane w 0).

#include "Runtime/Math/Simd/trsX.h"

namespace math
{
struct affineX
{
    float4 rs[3];
    float4 t;

    affineX() : rs{float4(1.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 1.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 1.0f, 0.0f)}, t(0.0f) {}
};

inline float4 mulVec(const affineX& a, const float4& v) { return a.rs[0] * v.x + a.rs[1] * v.y + a.rs[2] * v.z; }

inline affineX mul(const affineX& a, const affineX& b)
{
    affineX r;
    r.rs[0] = mulVec(a, b.rs[0]);
    r.rs[1] = mulVec(a, b.rs[1]);
    r.rs[2] = mulVec(a, b.rs[2]);
    r.t = a.t + mulVec(a, b.t);
    return r;
}

// The rotation's columns scaled by the scale's x, y and z.
inline affineX affineFromTRS(const trsX& x)
{
    affineX r;
    quatToMatrix(x.q, r.rs[0], r.rs[1], r.rs[2]);
    r.rs[0] *= x.s.x;
    r.rs[1] *= x.s.y;
    r.rs[2] *= x.s.z;
    r.t = xyz0(x.t);
    return r;
}

} // namespace math
