/*
 * Wraps a compiler vector type so that arithmetic on four floats reads like scalar code. Operators
 * work on the whole register through v, while functions that need single lanes read x, y, z and w
 * from the same storage. Directions and points share the type with quaternions, so the caller
 * picks the three-lane or the four-lane form of dot and length according to whether w carries
 * data.
 */
#pragma once
// Four-lane float vector of the animation core: a 16-byte value kept in one
// SIMD register; every operation is lane-wise unless its name says otherwise.

#include <cmath>

namespace math
{
typedef float float4_v __attribute__((vector_size(16)));
typedef int int4_v __attribute__((vector_size(16)));

struct alignas(16) float4
{
    // Both views share the same 16 bytes: v[0] is x and v[3] is w, so assigning to one lane by
    // name changes the register value.
    union
    {
        float4_v v;
        struct
        {
            float x, y, z, w;
        };
    };

    // Starts at zero, so a default-constructed value can serve as an empty sum.
    float4() : v{0.0f, 0.0f, 0.0f, 0.0f} {}
    // Implicit on purpose of the operators below, which return raw vector expressions as float4.
    float4(float4_v value) : v(value) {}
    float4(float x_, float y_, float z_, float w_) : v{x_, y_, z_, w_} {}
    explicit float4(float s) : v{s, s, s, s} {}

    // Returns a copy, so lanes cannot be written through it; i must be 0..3.
    float operator[](int i) const { return v[i]; }

    float4& operator+=(const float4& b) { v += b.v; return *this; }
    float4& operator-=(const float4& b) { v -= b.v; return *this; }
    float4& operator*=(const float4& b) { v *= b.v; return *this; }
    float4& operator*=(float s) { v *= s; return *this; }
};

inline float4 operator+(const float4& a, const float4& b) { return a.v + b.v; }
inline float4 operator-(const float4& a, const float4& b) { return a.v - b.v; }
inline float4 operator*(const float4& a, const float4& b) { return a.v * b.v; }
// Zero divisor lanes give infinity or NaN; rcpsafe in fast.h is the guarded form.
inline float4 operator/(const float4& a, const float4& b) { return a.v / b.v; }
inline float4 operator*(const float4& a, float s) { return a.v * s; }
inline float4 operator*(float s, const float4& a) { return a.v * s; }
inline float4 operator/(const float4& a, float s) { return a.v / s; }
inline float4 operator-(const float4& a) { return -a.v; }

// Lane shuffle: the result's lane k is a's lane Ik.
template<int I0, int I1, int I2, int I3>
inline float4 shuffle(const float4& a) { return float4_v(__builtin_shufflevector(a.v, a.v, I0, I1, I2, I3)); }

// fmin and fmax return the other operand when one is NaN, so clamp turns a NaN lane of a into lo.
inline float4 min(const float4& a, const float4& b) { return float4(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)); }
inline float4 max(const float4& a, const float4& b) { return float4(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)); }
inline float4 abs(const float4& a) { return float4(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(a.w)); }
inline float4 clamp(const float4& a, const float4& lo, const float4& hi) { return min(max(a, lo), hi); }
// t is not clamped: values outside 0..1 extrapolate.
inline float4 lerp(const float4& a, const float4& b, float t) { return a + (b - a) * t; }
// +1 or -1 per lane from the sign bit, so -0 gives -1.
inline float4 sgn(const float4& a) { return float4(std::copysign(1.0f, a.x), std::copysign(1.0f, a.y), std::copysign(1.0f, a.z), std::copysign(1.0f, a.w)); }

inline float dot(const float4& a, const float4& b)
{
    // The pairwise grouping is part of the result, as another order of additions can round
    // differently.
    float4 p = a * b;
    return (p.x + p.y) + (p.z + p.w);
}
inline float dot3(const float4& a, const float4& b)
{
    float4 p = a * b;
    return p.x + p.y + p.z;
}
// Lane w of the result is 0.
inline float4 cross(const float4& a, const float4& b)
{
    // Computes a.yzx * b.zxy - a.zxy * b.yzx. Lane w subtracts a.w * b.w from itself, which
    // cancels for finite inputs.
    float4_v r = __builtin_shufflevector(a.v, a.v, 1, 2, 0, 3) * __builtin_shufflevector(b.v, b.v, 2, 0, 1, 3) -
                 __builtin_shufflevector(a.v, a.v, 2, 0, 1, 3) * __builtin_shufflevector(b.v, b.v, 1, 2, 0, 3);
    return r;
}
inline float length(const float4& a) { return std::sqrt(dot(a, a)); }
inline float length3(const float4& a) { return std::sqrt(dot3(a, a)); }

inline float4 xyz0(const float4& a)
{
    const float4_v zero = {0.0f, 0.0f, 0.0f, 0.0f};
    // Index 4 picks the first lane of the second operand, so w becomes 0 whatever a held there.
    return float4_v(__builtin_shufflevector(a.v, zero, 0, 1, 2, 4));
}
// Every lane holds lane I of a.
template<int I>
inline float4 broadcast(const float4& a) { return float4_v(__builtin_shufflevector(a.v, a.v, I, I, I, I)); }

} // namespace math
