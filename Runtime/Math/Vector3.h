/*
 * Provides three adjacent floats with value-style arithmetic and the usual products and lengths
 * built on Dot. The inline helpers do no checking of their inputs, so zero lengths and zero
 * divisors follow floating-point rules. NormalizeRobust, defined out of line, is the alternative
 * for input that may be zero or extreme in size.
 */
#pragma once
// Plain three-float vector used by the math, geometry and transform code.

#include <cmath>

struct Vector3f
{
    float x, y, z;

    // A plain local is left uninitialised, which keeps the type trivial to construct; start sums
    // from zero.
    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    // Indexing and GetPtr treat x, y and z as three consecutive floats, so their order and
    // adjacency must be kept. An index must be 0..2.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    // Components are compared exactly, so values that differ only by rounding are unequal.
    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3f& o) const { return !(*this == o); }

    // Stored as the floats "x", "y" and "z"; the tolerant reader takes each
    // component by name.
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The strings are the stored names, so renaming one changes which data the tolerant reader
        // finds.
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    static const Vector3f zero;
    static const Vector3f one;
};

inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator-(const Vector3f& a) { return Vector3f(-a.x, -a.y, -a.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    // Right-handed in the algebraic sense: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping
    // the arguments flips the sign.
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
// Avoids the square root, which is enough for comparing lengths as long as both sides are squared.
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// A zero vector divides 0 by 0 and gives NaN components. Very large components overflow in the
// squares, making the length infinite and the result 0.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
inline Vector3f min(const Vector3f& a, const Vector3f& b)
{
    // A comparison with NaN is false, so b's component is taken when either one is NaN; swapping
    // the arguments can therefore change the result. The max below behaves the same way.
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// Normalisation that survives very small and very large components:
// components of magnitude <= epsilon count as zero; an all-zero input gives
// (0, 1, 0) with outInverseLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength, float epsilon);
