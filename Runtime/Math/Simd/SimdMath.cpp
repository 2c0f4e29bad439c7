/*
 * Converts rotations between Euler angles, quaternions and matrix columns, and evaluates fast
 * polynomial forms of common scalar functions. eulerToQuat depends on a sign table that a static
 * object fills at start-up, while quatToEuler solves XYZ itself and hands other orders to
 * QuaternionToEuler. The scalar routines reduce their argument to a short interval, evaluate a
 * polynomial there and undo the reduction. cos_fast goes through sin_fast and acos_fast through
 * atan_fast, so a changed coefficient affects both.
 */
#include "Runtime/Math/Simd/RotationOrderLUT.h"
#include "Runtime/Math/Simd/quaternion.h"

#include <algorithm>

namespace math
{
float4 kRotationOrderLUT[2 * kRotationOrderCount];

namespace
{
// The table has to stay defined above this object: objects in one source file are constructed in
// order of definition, and a table constructed after the fill would be zeroed again.
struct RotationOrderLUTInit
{
    RotationOrderLUTInit()
    {
        const float rows[2 * kRotationOrderCount][4] = {
            {1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
            {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {1, -1, 1, 1}, {1, 1, 1, -1},
        };
        for (int i = 0; i < 2 * kRotationOrderCount; ++i)
            kRotationOrderLUT[i] = float4(rows[i][0], rows[i][1], rows[i][2], rows[i][3]);
    }
} s_RotationOrderLUTInit;
} // namespace

float4 eulerToQuat(const float4& euler, RotationOrder order)
{
    float4 h = euler * 0.5f;
    float4 s(std::sin(h.x), std::sin(h.y), std::sin(h.z), 0.0f);
    float4 c(std::cos(h.x), std::cos(h.y), std::cos(h.z), 1.0f);
    // The two table rows multiply into one sign per lane of second, (-1, 1, -1, 1) for order value
    // 0. With a single non-zero angle second vanishes, so 90 degrees about x gives (0.707, 0, 0,
    // 0.707) in any order.
    float4 first(s.x * c.y * c.z, c.x * s.y * c.z, c.x * c.y * s.z, c.x * c.y * c.z);
    float4 second(c.x * s.y * s.z, s.x * c.y * s.z, s.x * s.y * c.z, s.x * s.y * s.z);
    return first + second * kRotationOrderLUT[2 * order] * kRotationOrderLUT[2 * order + 1];
}

namespace
{
// Single-precision atan2 through an odd polynomial on [0, 1]; 0 for 0 / 0
// rather than the quotient's NaN.
float PolyAtan2(float n, float d)
{
    if (n == 0.0f && d == 0.0f)
        return 0.0f;
    // A zero d with a non-zero n makes t infinite; 1 / t is then 0 and the result is pi/2 with n's
    // sign.
    const float t = std::fabs(n / d);
    auto series = [](float x) {
        const float x2 = x * x;
        return x * (0.99999946f + x2 * (-0.33326459f + x2 * (0.19881524f + x2 * (-0.13487266f + x2 * (0.08387136f + x2 * (-0.036769003f + x2 * 0.0078625083f))))));
    };
    float a = t > 1.0f ? 0.5f * kPi - series(1.0f / t) : series(t);
    if (d < 0.0f)
        a = kPi - a;
    return std::copysign(a, n);
}

// Angles of Rz(az) * Ry(ay) * Rx(ax), with a gimbal branch near ay = ±pi/2.
float4 QuatToEulerXYZ(const float4& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float s = 2.0f * (x * z - w * y);
    float ax, ay, az;
    // Both atan2 arguments of ax and of az carry the factor cos(ay), which vanishes near the
    // poles. The two turns cannot be told apart there, so az becomes 0 and ax takes the whole
    // turn.
    if (s * s < 0.99999595f)
    {
        ax = PolyAtan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z);
        ay = PolyAtan2(-s, std::sqrt(1.0f - s * s));
        az = PolyAtan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
    }
    else
    {
        // Rounding can push |s| above 1, which would put a negative number under the root.
        s = std::min(std::max(s, -1.0f), 1.0f);
        ay = PolyAtan2(-s, std::sqrt(1.0f - s * s));
        az = 0.0f;
        const float xz2 = 2.0f * x * z, wz2 = 2.0f * w * z, wy2 = 2.0f * w * y, xy2 = 2.0f * x * y;
        ax = PolyAtan2(2.0f * (xz2 * wz2 + wy2 * xy2), wy2 * wy2 + wz2 * wz2 - xz2 * xz2 - xy2 * xy2);
    }
    return float4(ax, ay, az, 0.0f);
}
} // namespace

float4 quatToEuler(const float4& q, RotationOrder order)
{
    // Other orders keep their own decomposition, so the angles compose back
    // to the rotation under the order they were asked for.
    if (order == kOrderXYZ)
        return QuatToEulerXYZ(q);
    Vector3f e = QuaternionToEuler(Quaternionf(q.x, q.y, q.z, q.w), order);
    return float4(e.x, e.y, e.z, 0.0f);
}

void quatToMatrix(const float4& q, float4& c0, float4& c1, float4& c2)
{
    // All products are formed before a column is written, so q may alias an output. For 90 degrees
    // about z, zz and wz are 1 and c0 becomes (0, 1, 0).
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    c0 = float4(1.0f - (yy + zz), xy + wz, xz - wy, 0.0f);
    c1 = float4(xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f);
    c2 = float4(xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f);
}

float log2_fast(float x)
{
    // The negated test also sends NaN to -infinity.
    if (!(x > 0.0f))
        return -INFINITY;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    float e = float(int((bits >> 23) & 0xFF) - 127);
    // Forcing the exponent field to 127 leaves m in [1, 2). For x = 12, e is 3 and m is 1.5;
    // centring makes them 4 and 0.75, and 4 - 0.415 gives 3.585.
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    // Centre the mantissa on 1 so the series below stays short.
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        e += 1.0f;
    }
    // log2(m) through log2((1 + u) / (1 - u)) with u = (m - 1) / (m + 1), |u| <= 0.172.
    float u = (m - 1.0f) / (m + 1.0f);
    float u2 = u * u;
    float p = u * (2.8853901f + u2 * (0.9617967f + u2 * (0.5770780f + u2 * (0.4121986f + u2 * 0.3205989f))));
    return e + p;
}

float exp2_fast(float x)
{
    // The two limits keep int(fl) + 127 within 1..254, the exponent fields of normal floats. For x
    // = 3.585, p is about 1.5 and scale is 8, giving 12.
    if (x < -126.0f)
        return 0.0f;
    if (x > 127.0f)
        return INFINITY;
    float fl = std::floor(x);
    float f = x - fl;
    // 2^f on [0, 1): the series of e^(f ln 2) to degree 7.
    float p = 1.0f + f * (0.69314718f + f * (0.24022651f + f * (0.05550411f + f * (0.00961813f + f * (0.00133336f + f * (0.00015404f + f * 0.0000152527f))))));
    uint32_t bits = uint32_t(int(fl) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

namespace
{
float WrapPi(float x)
{
    const float twoPi = 2.0f * kPi;
    // Subtracts whole turns, so 4 becomes 4 - 6.283 = -2.283, which sin_fast then folds to -0.858.
    // The reduction is in single precision, so its error grows with |x|.
    x = x - twoPi * std::floor((x + kPi) / twoPi);
    return x;
}
} // namespace

float sin_fast(float x)
{
    x = WrapPi(x);
    // Fold into [-pi/2, pi/2], where the odd series converges fast.
    if (x > 0.5f * kPi)
        x = kPi - x;
    else if (x < -0.5f * kPi)
        x = -kPi - x;
    float x2 = x * x;
    return x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333310e-3f + x2 * (-1.9840874e-4f + x2 * (2.7525562e-6f - x2 * 2.3889859e-8f)))));
}

float cos_fast(float x) { return sin_fast(x + 0.5f * kPi); }

float atan_fast(float x)
{
    float a = std::fabs(x);
    float r;
    if (a <= 1.0f)
    {
        float a2 = a * a;
        r = a * (0.99999946f + a2 * (-0.3332646f + a2 * (0.19881524f + a2 * (-0.13487266f + a2 * (0.08387136f + a2 * (-0.037013143f + a2 * 0.007862508f))))));
    }
    else
    {
        float b = 1.0f / a;
        float b2 = b * b;
        r = 0.5f * kPi - b * (0.99999946f + b2 * (-0.3332646f + b2 * (0.19881524f + b2 * (-0.13487266f + b2 * (0.08387136f + b2 * (-0.037013143f + b2 * 0.007862508f))))));
    }
    // Testing the sign bit instead of x < 0 returns -0 for -0.
    return std::signbit(x) ? -r : r;
}

float acos_fast(float c)
{
    // fmax drops a NaN operand, so a NaN c becomes -1 and yields pi. The quotient loses c's sign,
    // which the last line restores: -0.5 gives atan(1.732) = 1.047, then pi - 1.047 = 2.094.
    c = std::fmin(std::fmax(c, -1.0f), 1.0f);
    float r = c == 0.0f ? 0.5f * kPi : atan_fast(std::fabs(std::sqrt(1.0f - c * c) / c));
    return c < 0.0f ? kPi - r : r;
}

} // namespace math
