#pragma once
// Euler angles through the per-order sign table: for order o, rows 2o and
// 2o + 1 of kRotationOrderLUT sign the products of the half-angle sines and
// cosines. The first axis of an order's name applies first.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/float4.h"

namespace math
{
// Filled at start-up; constant afterwards.
extern float4 kRotationOrderLUT[2 * kRotationOrderCount];

// Angles in radians; the order must be 0..5.
float4 eulerToQuat(const float4& euler, RotationOrder order);
// Radians, through QuaternionToEuler; lane w 0.
float4 quatToEuler(const float4& q, RotationOrder order);

} // namespace math
