#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>

float qAtan2(float a, float b)
{
    return std::atan2(a, b);
}

float qAsin(float a, float b)
{
    return a * std::asin(std::clamp(b, -1.0f, 1.0f));
}

float qNull(float, float)
{
    return 0.0f;
}

const QuaternionAngleFunc qFuncs[math::kRotationOrderCount][3] = {
    {&qAtan2, &qAsin, &qAtan2},
    {&qAtan2, &qAtan2, &qAsin},
    {&qAtan2, &qAtan2, &qAsin},
    {&qAsin, &qAtan2, &qAtan2},
    {&qAsin, &qAtan2, &qAtan2},
    {&qAtan2, &qAsin, &qAtan2},
};

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        float* v = &q.x;
        v[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = Normalize(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf target = b;
    if (d < 0.0f)
    {
        target = -b;
        d = -d;
    }
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float sinAngle = std::sin(angle);
        return (a * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) / sinAngle;
    }
    return Normalize(a + (target - a) * t);
}

void CreateQuaternionFromAxisQuaternions(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c, Quaternionf& out)
{
    out = (a * b) * c;
}

Quaternionf EulerToQuaternion(const Vector3f& e, math::RotationOrder order)
{
    const Quaternionf qx(std::sin(e.x * 0.5f), 0.0f, 0.0f, std::cos(e.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(e.y * 0.5f), 0.0f, std::cos(e.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(e.z * 0.5f), std::cos(e.z * 0.5f));
    Quaternionf q;
    switch (order)
    {
        case math::kOrderXYZ: CreateQuaternionFromAxisQuaternions(qz, qy, qx, q); break;
        case math::kOrderXZY: CreateQuaternionFromAxisQuaternions(qy, qz, qx, q); break;
        case math::kOrderYZX: CreateQuaternionFromAxisQuaternions(qx, qz, qy, q); break;
        case math::kOrderYXZ: CreateQuaternionFromAxisQuaternions(qz, qx, qy, q); break;
        case math::kOrderZXY: CreateQuaternionFromAxisQuaternions(qy, qx, qz, q); break;
        case math::kOrderZYX: CreateQuaternionFromAxisQuaternions(qx, qy, qz, q); break;
        default: q = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); break;
    }
    return q;
}

Vector3f QuaternionToEuler(const Quaternionf& q, math::RotationOrder order)
{
    if (order < 0 || order >= math::kRotationOrderCount)
        return Vector3f::zero;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;
    const float kSingularity = 0.499999f;

    // Per axis: the two arguments handed to that axis's angle function.
    float args[3][2];
    QuaternionAngleFunc funcs[3] = {qFuncs[order][0], qFuncs[order][1], qFuncs[order][2]};
    float s = 0.0f;
    switch (order)
    {
        case math::kOrderXYZ:
            s = xz - yw;
            args[0][0] = 2.0f * (yz + xw); args[0][1] = ww - xx - yy + zz;
            args[1][0] = -1.0f; args[1][1] = 2.0f * s;
            args[2][0] = 2.0f * (xy + zw); args[2][1] = ww + xx - yy - zz;
            if (!(std::fabs(s) < kSingularity))
            {
                funcs[0] = &qNull;
                args[2][0] = s * (xw - yz) + (yz + xw) * (xz + yw);
                args[2][1] = (yz + xw) * (xw - yz) - s * (xz + yw);
            }
            break;
        case math::kOrderXZY:
            s = xy + zw;
            args[0][0] = 2.0f * (xw - yz); args[0][1] = ww - xx + yy - zz;
            args[1][0] = 2.0f * (yw - xz); args[1][1] = ww + xx - yy - zz;
            args[2][0] = 1.0f; args[2][1] = 2.0f * s;
            if (!(std::fabs(s) < kSingularity))
            {
                funcs[0] = &qNull;
                args[1][0] = s * (yz + xw) + (xw - yz) * (xy - zw);
                args[1][1] = (xw - yz) * (yz + xw) - s * (xy - zw);
            }
            break;
        case math::kOrderYZX:
            s = xy - zw;
            args[0][0] = 2.0f * (yz + xw); args[0][1] = ww - xx + yy - zz;
            args[1][0] = 2.0f * (xz + yw); args[1][1] = ww + xx - yy - zz;
            args[2][0] = -1.0f; args[2][1] = 2.0f * s;
            if (!(std::fabs(s) < kSingularity))
            {
                funcs[1] = &qNull;
                args[0][0] = s * (yw - xz) + (xz + yw) * (xy + zw);
                args[0][1] = (xz + yw) * (yw - xz) - s * (xy + zw);
            }
            break;
        case math::kOrderYXZ:
            s = yz + xw;
            args[0][0] = 1.0f; args[0][1] = 2.0f * s;
            args[1][0] = 2.0f * (yw - xz); args[1][1] = ww - xx - yy + zz;
            args[2][0] = 2.0f * (zw - xy); args[2][1] = ww - xx + yy - zz;
            if (!(std::fabs(s) < kSingularity))
            {
                funcs[1] = &qNull;
                args[2][0] = s * (xz + yw) + (yw - xz) * (yz - xw);
                args[2][1] = (yw - xz) * (xz + yw) - s * (yz - xw);
            }
            break;
        case math::kOrderZXY:
            s = yz - xw;
            args[0][0] = -1.0f; args[0][1] = 2.0f * s;
            args[1][0] = 2.0f * (xz + yw); args[1][1] = ww - xx - yy + zz;
            args[2][0] = 2.0f * (xy + zw); args[2][1] = ww - xx + yy - zz;
            if (!(std::fabs(s) < kSingularity))
            {
                funcs[2] = &qNull;
                args[1][0] = (xy + zw) * (yz + xw) + (xw - yz) * (xy - zw);
                args[1][1] = (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw);
            }
            break;
        case math::kOrderZYX:
        default:
            s = xz + yw;
            args[0][0] = 2.0f * (xw - yz); args[0][1] = ww - xx - yy + zz;
            args[1][0] = 1.0f; args[1][1] = 2.0f * s;
            args[2][0] = 2.0f * (zw - xy); args[2][1] = ww + xx - yy - zz;
            if (!(std::fabs(s) < kSingularity))
            {
                funcs[2] = &qNull;
                args[0][0] = s * (xy + zw) + (zw - xy) * (xz - yw);
                args[0][1] = (zw - xy) * (xy + zw) - s * (xz - yw);
            }
            break;
    }

    Vector3f res;
    for (int axis = 0; axis < 3; ++axis)
        res[axis] = funcs[axis](args[axis][0], args[axis][1]);
    return res;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}
