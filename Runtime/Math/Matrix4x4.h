#pragma once
// 4x4 single-precision matrix, column-major: element (row r, column c) at
// index 4c + r. Columns 0-2 are the transformed axes, column 3 the
// translation; points are column vectors multiplied on the right.

#include "Runtime/Math/Vector3.h"

#include <cstddef>

struct Quaternionf;
class Matrix3x3f;

// Scale held in a matrix; callers test the non-uniform case as the bit 2.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);
    // Sixteen values in storage (column-major) order.
    constexpr Matrix4x4f(float c0r0, float c0r1, float c0r2, float c0r3, float c1r0, float c1r1, float c1r2, float c1r3,
                         float c2r0, float c2r1, float c2r2, float c2r3, float c3r0, float c3r1, float c3r2, float c3r3)
        : m_Data{c0r0, c0r1, c0r2, c0r3, c1r0, c1r1, c1r2, c1r3, c2r0, c2r1, c2r2, c2r3, c3r0, c3r1, c3r2, c3r3} {}
    explicit Matrix4x4f(const Matrix3x3f& other);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator()(int row, int column) { return m_Data[row + column * 4]; }
    const float& operator()(int row, int column) const { return m_Data[row + column * 4]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // this = this * other; other may be this matrix.
    Matrix4x4f& operator*=(const Matrix4x4f& other);

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& Scale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetTR(const Vector3f& translation, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& translation, const Quaternionf& rotation, const Vector3f& scale);

    // Vertical field of view in degrees; clip depth -1 at near, +1 at far.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Rewrites only the depth mapping (elements (2,2) and (2,3)).
    void AdjustDepthRange(float zNear, float zFar);

    Matrix4x4f& Transpose();
    // Full determinant, evaluated in double precision.
    float GetDeterminant() const;

    // Affine use: upper three rows only, no division by w.
    Vector3f MultiplyPoint3(const Vector3f& v) const;
    Vector3f MultiplyVector3(const Vector3f& v) const;

    static const Matrix4x4f identity;
};

// Upper 3x4 of a * b with both bottom rows taken as (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// Strides in bytes so points may sit inside larger vertex records.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride, int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride, int count);

inline constexpr Matrix4x4f Matrix4x4f::identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);
TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon);

// The quaternion is used as given, without normalising.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);

// General inverse (projection and view-projection matrices). src and dst may
// alias. On a singular matrix dst becomes all zeros and the result is false.
bool InvertMatrix4x4_Full(const float* src, float* dst);
// Inverse of an affine matrix (bottom row taken as 0, 0, 0, 1). src and dst
// must not alias. Fails like the full form when det^2 < 1e-25.
bool InvertMatrix4x4_General3D(const float* src, float* dst);

inline bool InvertMatrix4x4_Full(const Matrix4x4f& src, Matrix4x4f& dst) { return InvertMatrix4x4_Full(src.m_Data, dst.m_Data); }
inline bool InvertMatrix4x4_General3D(const Matrix4x4f& src, Matrix4x4f& dst) { return InvertMatrix4x4_General3D(src.m_Data, dst.m_Data); }
