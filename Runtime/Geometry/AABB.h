#pragma once
// Axis-aligned boxes in centre/extent form (AABB) and min/max form.

#include "Runtime/Math/Vector3.h"

#include <limits>

class Matrix4x4f;

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent; // half the size on each axis

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Corners with x varying fastest, then y, then z, minus before plus.
    void CalculateVertices(Vector3f out[8]) const;

    static const AABB zero;
};

inline constexpr AABB AABB::zero{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    // Empty: min +infinity, max -infinity.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = min(m_Min, p);
        m_Max = max(m_Max, p);
    }
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
};

// Squared distance from a point to the box; 0 inside.
float CalculateSqrDistance(const Vector3f& point, const AABB& aabb);

// Centre as a point through the upper three rows; extent by |m| (affine m).
void TransformAABB(const AABB& aabb, const Matrix4x4f& m, AABB& out);
// Through the eight corners (upper three rows, no division).
void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& m, AABB& out);
void TransformAABBSlow(const MinMaxAABB& aabb, const Matrix4x4f& m, MinMaxAABB& out);

// Boundaries count as inside.
bool IsContainedInAABB(const MinMaxAABB& inner, const MinMaxAABB& outer);
