/*
 * Converts, inverts and transposes 3x3 matrices and builds rotations from direction vectors.
 * Inversion widens to a Matrix4x4f, runs the general 4x4 elimination and copies the upper-left
 * block back. The rotation builders branch off directions whose cross product is too short to give
 * an axis.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <utility>

Matrix3x3f::Matrix3x3f(const Matrix4x4f& other)
{
    *this = other;
}

Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& other)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = other.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    Vector3f res;
    for (int r = 0; r < 3; ++r)
        res[r] = Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return res;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    // Widening adds a row and column of 0 0 0 1, so the upper-left block of the 4x4 inverse is the
    // 3x3 inverse.
    const bool ok = InvertMatrix4x4_Full(m.m_Data, m.m_Data);
    *this = m;
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

void Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    const double bound = 1.0 - (double)1e-6f;

    // Near-parallel vectors are split off because the general case divides by the squared length
    // of their cross product.
    if ((double)e > bound)
    {
        SetIdentity();
        return;
    }

    if ((double)e < -bound)
    {
        // Opposite directions: turn half way round an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // A from close to the x axis makes the first candidate vanish; this one is then nearly of
        // unit length.
        if (left.y * left.y + left.z * left.z < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        // Keeps up and negates from and left: from = (1, 0, 0) gives the diagonal -1, 1, -1.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Get(r, c) = up[r] * up[c] - from[r] * from[c] - left[r] * left[c];
        return;
    }

    const Vector3f v = Cross(from, to);
    // For unit inputs Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e).
    const float h = (1.0f - e) / Dot(v, v);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = h * v[r] * v[c] + (r == c ? e : 0.0f);
    Get(0, 1) -= v.z;
    Get(0, 2) += v.y;
    Get(1, 0) += v.z;
    Get(1, 2) -= v.x;
    Get(2, 0) -= v.y;
    Get(2, 1) += v.x;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    // The length scales with up as well as the angle, so a zero up also ends here.
    if (xLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    x = x / xLength;
    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 1e-6f)
        return false;
    out.SetColumn(0, x);
    out.SetColumn(1, y);
    out.SetColumn(2, z);
    return true;
}
