#pragma once
// 3x3 single-precision matrix, column-major: (row r, column c) at 3c + r.

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22} {}
    explicit Matrix3x3f(const Matrix4x4f& other);
    Matrix3x3f& operator=(const Matrix4x4f& other);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator()(int row, int column) { return m_Data[row + column * 3]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 3]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }
    void SetColumn(int c, const Vector3f& v) { m_Data[c * 3] = v.x; m_Data[c * 3 + 1] = v.y; m_Data[c * 3 + 2] = v.z; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& Transpose();
    Vector3f MultiplyVector3(const Vector3f& v) const;

    // A singular matrix becomes all zeros and the result is false.
    bool Invert();
    // Inverse transposed (the normal matrix); same result as Invert.
    bool InvertTranspose();
    // Rotation carrying the unit vector from onto the unit vector to.
    void SetFromToRotation(const Vector3f& from, const Vector3f& to);

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Matrix3x3f Matrix3x3f::zero{0, 0, 0, 0, 0, 0, 0, 0, 0};

// Columns x, y, z with z along forward. False with an identity output for a
// zero forward or an up parallel to it; false with out untouched when the
// basis comes out non-orthonormal.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
