/*
 * Measures, transforms and compares axis-aligned boxes. TransformAABB works directly on centre and
 * extent, while the slow variants push eight corners through the matrix and gather them in a box
 * that starts empty.
 */
#include "Runtime/Geometry/AABB.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>

void AABB::CalculateVertices(Vector3f out[8]) const
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                          m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                          m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
}

float CalculateSqrDistance(const Vector3f& point, const AABB& aabb)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Distance beyond the face on this axis, negative within the slab. For extent (1, 1, 1)
        // about the origin, point (3, 0, 2) gives 2, -1 and 1, so the sum is 4 + 1 = 5.
        const float d = std::fabs(point[i] - aabb.m_Center[i]) - aabb.m_Extent[i];
        if (d > 0.0f)
            sum += d * d;
    }
    return sum;
}

void TransformAABB(const AABB& aabb, const Matrix4x4f& m, AABB& out)
{
    // Copied first so that out may be the same object as aabb.
    const Vector3f extent = aabb.m_Extent;
    out.m_Center = m.MultiplyPoint3(aabb.m_Center);
    for (int r = 0; r < 3; ++r)
        out.m_Extent[r] = std::fabs(m.Get(r, 0)) * extent.x + std::fabs(m.Get(r, 1)) * extent.y + std::fabs(m.Get(r, 2)) * extent.z;
}

void TransformAABBSlow(const MinMaxAABB& aabb, const Matrix4x4f& m, MinMaxAABB& out)
{
    MinMaxAABB result;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? aabb.m_Max.x : aabb.m_Min.x, (i & 2) ? aabb.m_Max.y : aabb.m_Min.y,
                              (i & 4) ? aabb.m_Max.z : aabb.m_Min.z);
        result.Encapsulate(m.MultiplyPoint3(corner));
    }
    out = result;
}

void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& m, AABB& out)
{
    MinMaxAABB box;
    TransformAABBSlow(MinMaxAABB(aabb), m, box);
    out = AABB(box.GetCenter(), box.GetExtent());
}

bool IsContainedInAABB(const MinMaxAABB& inner, const MinMaxAABB& outer)
{
    // The negated test makes a NaN bound yield false.
    for (int i = 0; i < 3; ++i)
        if (!(inner.m_Min[i] >= outer.m_Min[i] && inner.m_Max[i] <= outer.m_Max[i]))
            return false;
    return true;
}
