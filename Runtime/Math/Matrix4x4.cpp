/*
 * Builds, combines, applies and inverts column-major 4x4 matrices, where a point is a column
 * vector and translation sits in column 3. The setters overwrite the matrix and return it for
 * chaining; the transform setters start from QuaternionToMatrix and then add scale and
 * translation. Point transforms and MultiplyMatrices3x4 take the bottom row as 0 0 0 1 and never
 * divide by w. Bulk transforms pick a fused multiply-add build at run time, and the two inverse
 * routines report a singular input by returning false with a zeroed result.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr float kPI = 3.14159265358979323846f;
}

Matrix4x4f::Matrix4x4f(const float data[16])
{
    CopyMatrix4x4_NEON(data, m_Data);
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = other.Get(r, c);
        Get(3, c) = 0.0f;
        Get(c, 3) = 0.0f;
    }
    Get(3, 3) = 1.0f;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    // The product goes to a temporary because m_Data is also an input, and other may be this same
    // matrix.
    float tmp[16];
    MultiplyMatrices4x4_NEON(m_Data, other.m_Data, tmp);
    CopyMatrix4x4_NEON(tmp, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndOrthoNormalBasis(Vector3f::zero, x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // The axes become rows, so for orthonormal axes this is the inverse of what SetBasis builds.
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
        Get(r, 3) = 0.0f;
    }
    Get(3, 0) = 0.0f;
    Get(3, 1) = 0.0f;
    Get(3, 2) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* columns[4] = {&x, &y, &z, &pos};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*columns[c])[r];
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    Get(0, 0) = scale.x;
    Get(1, 1) = scale.y;
    Get(2, 2) = scale.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    // Scaling columns multiplies by the scale matrix on the right, so a point is scaled before the
    // existing transform. Row 3 is included to keep that true for projections.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    *this = identity;
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    // This writes all sixteen elements, so it has to come before the translation.
    QuaternionToMatrix(q, *this);
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    // Column c takes s[c], giving translation * rotation * scale: a point is scaled, then rotated,
    // then moved.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // Degrees to half the angle in radians: a fovY of 90 gives about 0.785 and a cotangent of 1.
    const float halfAngle = fovY * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    // Clears the matrix and sets both focal terms, so the aspect correction of (0, 0) must follow
    // it.
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    const float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    // The view looks along negative z, and depth -zNear maps to -1, -zFar to 1. With planes 1 and
    // 3 the two terms are -2 and -3: z = -3 gives 6 - 3 = 3, divided by w = 3 is 1.
    Get(2, 2) = (zFar + zNear) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    const float dx = right - left;
    const float dy = top - bottom;
    const float dz = zFar - zNear;
    // Each axis maps its range to -1..1: left 0 and right 4 give 0.5 and an offset of -1, so x = 4
    // lands on 1. Depth is negated, as in the perspective case.
    Get(0, 0) = 2.0f / dx;
    Get(0, 3) = -(left + right) / dx;
    Get(1, 1) = 2.0f / dy;
    Get(1, 3) = -(bottom + top) / dy;
    Get(2, 2) = -2.0f / dz;
    Get(2, 3) = -(zNear + zFar) / dz;
    Get(3, 3) = 1.0f;
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    // The projection kind is read from the bottom row, compared exactly with 0 0 0 1. Either way
    // the depth terms in row 2 are replaced while the x and y terms stay; the perspective terms
    // match SetPerspectiveCotan and so expect w = -z.
    const bool orthographic = Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    const float dz = zFar - zNear;
    if (orthographic)
    {
        Get(2, 2) = -2.0f / dz;
        Get(2, 3) = -(zNear + zFar) / dz;
    }
    else
    {
        Get(2, 2) = -(zNear + zFar) / dz;
        Get(2, 3) = -2.0f * zFar * zNear / dz;
    }
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting at r + 1 swaps each pair once; a full loop would swap every pair back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // Doubles limit the rounding and cancellation among the products; the result is narrowed once
    // at the end.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);

    // Laplace expansion along row 0 over 2x2 minors of rows 2 and 3: the 24
    // signed products of the full determinant.
    const double s0 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    const double s1 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double s2 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double s3 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double s4 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double s5 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double c0 = m[1][1] * s0 - m[1][2] * s1 + m[1][3] * s2;
    const double c1 = m[1][0] * s0 - m[1][2] * s3 + m[1][3] * s4;
    const double c2 = m[1][0] * s1 - m[1][1] * s3 + m[1][3] * s5;
    const double c3 = m[1][0] * s2 - m[1][1] * s4 + m[1][2] * s5;
    return (float)(m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3);
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& v) const
{
    Vector3f res;
    for (int r = 0; r < 3; ++r)
    {
        // The fused steps and the plain final addition follow the same sequence as
        // TransformPointsImpl, so changing one alone could make single and bulk results differ in
        // the last bits.
        float acc = Get(r, 0) * v.x;
        acc = std::fma(Get(r, 1), v.y, acc);
        acc = std::fma(Get(r, 2), v.z, acc);
        res[r] = acc + Get(r, 3);
    }
    return res;
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    Vector3f res;
    for (int r = 0; r < 3; ++r)
    {
        // Column 3 is left out, since a direction does not move with translation.
        float acc = Get(r, 0) * v.x;
        acc = std::fma(Get(r, 1), v.y, acc);
        res[r] = std::fma(Get(r, 2), v.z, acc);
    }
    return res;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Collecting the result here lets out be the same matrix as a or b.
    float tmp[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            float acc = a.Get(r, 0) * b.Get(0, c);
            acc = std::fma(a.Get(r, 1), b.Get(1, c), acc);
            acc = std::fma(a.Get(r, 2), b.Get(2, c), acc);
            // The bottom row of b counts as 0 0 0 1, so the translation of a enters through column
            // 3 alone.
            if (c == 3)
                acc += a.Get(r, 3);
            tmp[4 * c + r] = acc;
        }
        tmp[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
    }
    CopyMatrix4x4_NEON(tmp, out.m_Data);
}

namespace
{
// Point loops in a generic form and, on x86, one compiled for the FMA
// extension; both do the same fused operations, so results are identical.
template<bool kWithTranslation>
__attribute__((always_inline)) inline void TransformPointsImpl(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride, int count)
{
    // Strides count bytes, so the pointers step as char and vertices with other fields between the
    // positions work.
    const char* in = reinterpret_cast<const char*>(src);
    char* out = reinterpret_cast<char*>(dst);
    for (int i = 0; i < count; ++i, in += srcStride, out += dstStride)
    {
        Vector3f v, res;
        // The copy needs no Vector3f alignment, and reading the whole point before writing allows
        // a transform in place with equal strides.
        std::memcpy(&v, in, sizeof(v));
        for (int r = 0; r < 3; ++r)
        {
            float acc = m.Get(r, 0) * v.x;
            acc = std::fma(m.Get(r, 1), v.y, acc);
            acc = std::fma(m.Get(r, 2), v.z, acc);
            res[r] = kWithTranslation ? acc + m.Get(r, 3) : acc;
        }
        std::memcpy(out, &res, sizeof(res));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The always-inline body is compiled again under this target, so std::fma can become a single
// instruction.
template<bool kWithTranslation>
__attribute__((target("fma"))) void TransformPointsFMA(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride, int count)
{
    TransformPointsImpl<kWithTranslation>(m, src, srcStride, dst, dstStride, count);
}
#endif

template<bool kWithTranslation>
void TransformPoints(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride, int count)
{
#if defined(__x86_64__) || defined(__i386__)
    // The check must come before the call, as a processor without the extension cannot execute
    // those instructions.
    if (matrix_detail::ProcessorHasFMA())
        return TransformPointsFMA<kWithTranslation>(m, src, srcStride, dst, dstStride, count);
#endif
    TransformPointsImpl<kWithTranslation>(m, src, srcStride, dst, dstStride, count);
}
} // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride, int count)
{
    TransformPoints<false>(m, src, srcStride, dst, dstStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* src, size_t srcStride, Vector3f* dst, size_t dstStride, int count)
{
    TransformPoints<true>(m, src, srcStride, dst, dstStride, count);
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // The negated test makes a NaN difference count as unequal; a plain > would let it pass.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon)
{
    // These are squared axis lengths, so the first test applies epsilon to squares, while the
    // second applies it to a ratio of real lengths. Axes of length 2 give 4, 4, 4: not unit, but a
    // ratio of 1, hence uniform.
    const float sx = SqrMagnitude(m.GetAxisX());
    const float sy = SqrMagnitude(m.GetAxisY());
    const float sz = SqrMagnitude(m.GetAxisZ());
    const float lo = std::min(sx, std::min(sy, sz));
    const float hi = std::max(sx, std::max(sy, sz));
    if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
        return kNoScaleTransform;
    // The zero test guards the division; a matrix with a collapsed axis is reported as
    // non-uniform.
    if (lo != 0.0f && 1.0f + epsilon > std::sqrt(hi) / std::sqrt(lo))
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    // Doubling first makes each product below the 2ab term of the rotation formula, which needs a
    // unit quaternion. A quarter turn about z has z = w = 0.7071, so zz and wz are 1 and column 0
    // becomes (0, 1, 0), carrying x onto y.
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(3, 0) = 0.0f;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(3, 1) = 0.0f;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
    m.Get(3, 2) = 0.0f;
    m.Get(0, 3) = 0.0f;
    m.Get(1, 3) = 0.0f;
    m.Get(2, 3) = 0.0f;
    m.Get(3, 3) = 1.0f;
}

bool InvertMatrix4x4_Full(const float* src, float* dst)
{
    // Work rows [src row | identity row]; copied first so src and dst may alias.
    float work[4][8];
    // Row swaps exchange these pointers and leave the floats in place.
    float* rows[4];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            work[r][c] = src[4 * c + r];
            work[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
        rows[r] = work[r];
    }

    bool ok = true;
    for (int p = 0; p < 3 && ok; ++p)
    {
        // Bubble the largest pivot up from the bottom; ties keep the upper row.
        for (int r = 3; r > p; --r)
            if (std::fabs(rows[r][p]) > std::fabs(rows[r - 1][p]))
                std::swap(rows[r], rows[r - 1]);
        const float pivot = rows[p][p];
        // An exact zero is what counts as singular; a tiny pivot continues and produces large
        // entries.
        if (pivot == 0.0f)
        {
            ok = false;
            break;
        }
        float multiplier[4];
        for (int k = p + 1; k < 4; ++k)
            multiplier[k] = rows[k][p] / pivot;
        // Column p itself is not cleared, because no later step reads below the diagonal.
        for (int c = p + 1; c < 8; ++c)
        {
            const float s = rows[p][c];
            // The identity half starts mostly zero, so its zero entries skip three subtractions.
            if (c >= 4 && s == 0.0f)
                continue;
            for (int k = p + 1; k < 4; ++k)
                rows[k][c] -= multiplier[k] * s;
        }
    }
    // Elimination stops after the third pivot, so the last one is tested here, before back
    // substitution divides by it.
    if (ok && rows[3][3] == 0.0f)
        ok = false;

    if (!ok)
    {
        std::memset(dst, 0, 16 * sizeof(float));
        return false;
    }

    // Back substitution, row 3 up to row 0.
    for (int r = 3; r >= 0; --r)
    {
        // Rows below r already hold finished rows of the inverse, which is why the order is bottom
        // to top.
        for (int k = 3; k > r; --k)
        {
            const float m = rows[r][k];
            for (int c = 4; c < 8; ++c)
                rows[r][c] -= rows[k][c] * m;
        }
        const float s = 1.0f / rows[r][r];
        for (int c = 4; c < 8; ++c)
            rows[r][c] *= s;
    }

    // Swaps moved both halves of a row together, so rows[r] is row r of the inverse without
    // undoing them.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst[4 * c + r] = rows[r][4 + c];
    return true;
}

// Inverts an affine matrix by cofactors of its 3x3 part; the bottom row of src is not read and
// counts as 0 0 0 1. Elements of src are still read while dst is being written, so unlike with
// InvertMatrix4x4_Full the two must not overlap.
bool InvertMatrix4x4_General3D(const float* src, float* dst)
{
    auto in = [src](int r, int c) { return src[4 * c + r]; };

    // Positive and negative terms summed apart to limit cancellation.
    float pos = 0.0f, neg = 0.0f;
    auto accumulate = [&](float term) {
        if (term >= 0.0f)
            pos += term;
        else
            neg += term;
    };
    accumulate(in(0, 0) * in(1, 1) * in(2, 2));
    accumulate(in(1, 0) * in(2, 1) * in(0, 2));
    accumulate(in(2, 0) * in(0, 1) * in(1, 2));
    accumulate(-in(2, 0) * in(1, 1) * in(0, 2));
    accumulate(-in(1, 0) * in(0, 1) * in(2, 2));
    accumulate(-in(0, 0) * in(2, 1) * in(1, 2));
    const float det = pos + neg;

    const float det2 = det * det;
    // Squaring drops the sign, and the limit means a determinant of about 3.2e-13 in size. A
    // uniform scale of 1e-4 (determinant 1e-12) passes; 1e-5 (1e-15) is rejected.
    if ((double)det2 < 1e-25)
    {
        std::memset(dst, 0, 16 * sizeof(float));
        return false;
    }

    const float invDet = 1.0f / det;
    auto out = [dst](int r, int c) -> float& { return dst[4 * c + r]; };
    out(0, 0) = (in(1, 1) * in(2, 2) - in(2, 1) * in(1, 2)) * invDet;
    out(0, 1) = -(in(0, 1) * in(2, 2) - in(2, 1) * in(0, 2)) * invDet;
    out(0, 2) = (in(0, 1) * in(1, 2) - in(1, 1) * in(0, 2)) * invDet;
    out(1, 0) = -(in(1, 0) * in(2, 2) - in(2, 0) * in(1, 2)) * invDet;
    out(1, 1) = (in(0, 0) * in(2, 2) - in(2, 0) * in(0, 2)) * invDet;
    out(1, 2) = -(in(0, 0) * in(1, 2) - in(1, 0) * in(0, 2)) * invDet;
    out(2, 0) = (in(1, 0) * in(2, 1) - in(2, 0) * in(1, 1)) * invDet;
    out(2, 1) = -(in(0, 0) * in(2, 1) - in(2, 0) * in(0, 1)) * invDet;
    out(2, 2) = (in(0, 0) * in(1, 1) - in(1, 0) * in(0, 1)) * invDet;

    // The inverse translation is minus the inverted 3x3 part times the old one, so the nine
    // elements above must be ready. A scale of 2 with translation x = 4 gives -(0.5 * 4) = -2.
    for (int r = 0; r < 3; ++r)
        out(r, 3) = -(out(r, 0) * in(0, 3) + out(r, 1) * in(1, 3) + out(r, 2) * in(2, 3));
    out(3, 0) = 0.0f;
    out(3, 1) = 0.0f;
    out(3, 2) = 0.0f;
    out(3, 3) = 1.0f;
    return true;
}
