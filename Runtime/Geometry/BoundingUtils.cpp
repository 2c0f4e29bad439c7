/*
 * Derives corner points, clipped hulls and bounding spheres from view frustums and light volumes.
 * Two polygon clippers do the main work: a homogeneous one behind CalcHullBounds, which needs w
 * until clipping is done, and a plane-based one behind CalculateFocusedLightHull. Both callers
 * keep their polygons packed end to end in fixed-size stages on the stack and read one stage while
 * writing another. The frustum functions share one corner numbering, so the corner table, the face
 * table and the sphere's picks must change together.
 */
#include "Runtime/Geometry/BoundingUtils.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Vector4.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
const Vector3f kFrustumCornersNDC[8] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};

// Treats p as a point (w = 1) and leaves the result undivided, since clipping has to happen before
// the division by w.
Vector4f Transform4(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f r;
    for (int row = 0; row < 4; ++row)
        r[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    return r;
}

Vector4f Lerp(const Vector4f& a, const Vector4f& b, float t)
{
    return Vector4f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

// Clips one clip-space polygon to value(v) >= 0; returns the vertex count
// written (at most room).
template<class TValue>
int ClipHomogeneous(const Vector4f* in, int n, Vector4f* out, int room, TValue value)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const Vector4f& a = in[i];
        const Vector4f& b = in[(i + 1) % n];
        const float va = value(a);
        const float vb = value(b);
        if (va >= 0.0f && count < room)
            out[count++] = a;
        // A crossing is added only when the ends lie strictly on opposite sides, so a vertex
        // exactly on the boundary is not emitted twice and the divisor cannot be zero. With va = 3
        // and vb = -1, t is 3 / 4.
        if (va * vb < 0.0f && count < room)
            out[count++] = Lerp(a, b, va / (va - vb));
    }
    return count;
}

// Polygons lie back to back in vertices, and counts gives the length of each, so a polygon's start
// is the sum of the counts before it. The 64 vertices are shared by all the polygons.
struct ClipStage
{
    enum { kMaxPolygons = 8, kMaxVertices = 64 };
    Vector4f vertices[kMaxVertices];
    int counts[kMaxPolygons];
    int polygonCount;
    int vertexCount;
};

template<class TValue>
void ClipStageBy(const ClipStage& in, ClipStage& out, TValue value)
{
    // A polygon that is clipped away keeps its slot with a count of 0, so the polygon count stays
    // the same from stage to stage.
    out.polygonCount = in.polygonCount;
    out.vertexCount = 0;
    int start = 0;
    for (int p = 0; p < in.polygonCount; ++p)
    {
        const int n = in.counts[p];
        out.counts[p] = ClipHomogeneous(in.vertices + start, n, out.vertices + out.vertexCount,
                                        ClipStage::kMaxVertices - out.vertexCount, value);
        out.vertexCount += out.counts[p];
        start += n;
    }
}

// Polygons of the focused light hull, with byte counts as the clipper keeps them.
struct HullStage
{
    enum { kMaxPolygons = 128, kMaxVertices = 256 };
    Vector3f vertices[kMaxVertices];
    uint8_t counts[kMaxPolygons];
    int polygonCount;
    int vertexCount;
};

// Slab test along dir (not normalised) over t in [0, 1e30], axes z, y, x.
bool ExitPointFromBox(const Vector3f& origin, const Vector3f& dir, const MinMaxAABB& box, Vector3f& exit)
{
    float tMin = 0.0f, tMax = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float d = dir[axis];
        const float o = origin[axis];
        if (std::fabs(d) <= 1e-10f)
        {
            if (o < box.m_Min[axis] || o > box.m_Max[axis])
                return false;
            // A ray parallel to this slab never crosses its faces, so being between them is enough
            // and t stays unrestricted.
            continue;
        }
        float t1 = (box.m_Min[axis] - o) / d;
        float t2 = (box.m_Max[axis] - o) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax)
            return false;
    }
    // tMax is the nearest far face. From x = 1 with dir.x = 2 in a slab from 0 to 5, t runs from
    // -0.5 to 2, and the exit is at x = 5. Inside the box, a zero direction returns the origin
    // itself.
    exit = origin + dir * tMax;
    return true;
}
} // namespace

void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const Vector4f p = Transform4(clipToWorld, kFrustumCornersNDC[i]);
        if (std::fabs(p.w) <= 1e-7f)
            out[i] = Vector3f::zero;
        else
            out[i] = Vector3f(p.x / p.w, p.y / p.w, p.z / p.w);
    }
}

void GetFrustumPortion(const Vector3f points[8], float nearT, float farT, Vector3f out[8])
{
    // Built in a local array so that out may be the same array as points. For an edge from z = 1
    // to z = 9, fractions 0.25 and 0.5 give z = 3 and z = 5.
    Vector3f result[8];
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f along = points[k + 4] - points[k];
        result[k] = points[k] + along * nearT;
        result[k + 4] = points[k] + along * farT;
    }
    std::copy(result, result + 8, out);
}

void CalcHullBounds(const Vector3f* vertices, const uint8_t* vertexCounts, int polygonCount, const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    ClipStage clip, wClipped, nearClipped;
    clip.polygonCount = std::min<int>(std::max(polygonCount, 0), ClipStage::kMaxPolygons);
    clip.vertexCount = 0;
    int source = 0;
    for (int p = 0; p < clip.polygonCount; ++p)
    {
        int stored = 0;
        // source advances even when the stage is full, so the next polygon still starts at its own
        // first input vertex.
        for (int i = 0; i < vertexCounts[p]; ++i, ++source)
            if (clip.vertexCount < ClipStage::kMaxVertices)
            {
                clip.vertices[clip.vertexCount++] = Transform4(matrix, vertices[source]);
                ++stored;
            }
        clip.counts[p] = stored;
    }

    // Clipping comes before the division, because a point with negative w would be mirrored by it.
    // The second pass is the near plane, z >= -w.
    ClipStageBy(clip, wClipped, [](const Vector4f& v) { return v.w; });
    ClipStageBy(wClipped, nearClipped, [](const Vector4f& v) { return v.z + v.w; });

    for (int i = 0; i < nearClipped.vertexCount; ++i)
    {
        const Vector4f& v = nearClipped.vertices[i];
        bounds.Encapsulate(Vector3f(v.x / v.w, v.y / v.w, v.z / v.w));
    }
    // If nothing survived clipping, an empty box keeps its infinities here and stays invalid. A
    // hull wholly off to one side, say x from 2 to 3, becomes 2 to 1, which IsValid rejects as
    // well.
    for (int i = 0; i < 3; ++i)
    {
        bounds.m_Min[i] = std::max(bounds.m_Min[i], -1.0f);
        bounds.m_Max[i] = std::min(bounds.m_Max[i], 1.0f);
    }
}

bool ClipPolysByPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount, Vector3f* outVertices,
                      uint8_t& capCount, Vector3f* capVertices)
{
    if (vertexCount <= 2)
    {
        outCount = 0;
        return false;
    }
    // Walks the edges and emits each edge's end, so the output starts at vertex 1 or at a
    // crossing. A triangle with only vertex 0 inside gives the crossing on edge 0-1, the crossing
    // on edge 2-0, then vertex 0. capCount is only ever increased here; the caller resets it.
    int count = 0;
    for (int i = 0; i < vertexCount; ++i)
    {
        const Vector3f& a = vertices[i];
        const Vector3f& b = vertices[(i + 1) % vertexCount];
        // A point on the plane counts as inside.
        const bool aInside = !(plane.GetDistanceToPoint(a) < 0.0f);
        const bool bInside = !(plane.GetDistanceToPoint(b) < 0.0f);
        if (aInside && bInside)
        {
            outVertices[count++] = b;
        }
        else if (aInside != bInside)
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(a, b, plane, &crossing))
            {
                outVertices[count++] = crossing;
                capVertices[capCount++] = crossing;
            }
            if (bInside)
                outVertices[count++] = b;
        }
    }
    // The byte is wide enough as long as 2 * vertexCount is at most 255, which
    // CalculateFocusedLightHull checks before calling.
    outCount = (uint8_t)count;
    return outCount > 0;
}

void CalculateFocusedLightHull(const Vector3f points[8], const Vector3f& lightDir, const MinMaxAABB& sceneBounds, dynamic_array<Vector3f>& out)
{
    // Corner indices of the six faces: near, far, left, right, bottom and top.
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };
    // The normals point into the box, so the kept side n.p + d >= 0 reads y >= min.y for the first
    // plane and y <= max.y for the second.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -sceneBounds.m_Min.y), Plane(Vector3f(0, -1, 0), sceneBounds.m_Max.y),
        Plane(Vector3f(1, 0, 0), -sceneBounds.m_Min.x), Plane(Vector3f(-1, 0, 0), sceneBounds.m_Max.x),
        Plane(Vector3f(0, 0, 1), -sceneBounds.m_Min.z), Plane(Vector3f(0, 0, -1), sceneBounds.m_Max.z),
    };

    HullStage stages[2];
    HullStage* current = &stages[0];
    HullStage* next = &stages[1];
    current->polygonCount = 6;
    current->vertexCount = 24;
    for (int f = 0; f < 6; ++f)
    {
        current->counts[f] = 4;
        for (int i = 0; i < 4; ++i)
            current->vertices[f * 4 + i] = points[kFaces[f][i]];
    }

    // Each edge adds at most one crossing, so a polygon of n vertices adds at most n. The capCount
    // + n test below relies on this to stay within the array and the byte counter.
    Vector3f cap[255];
    for (int p = 0; p < 6; ++p)
    {
        next->polygonCount = 0;
        next->vertexCount = 0;
        uint8_t capCount = 0;
        int start = 0;
        for (int poly = 0; poly < current->polygonCount; ++poly)
        {
            const int n = current->counts[poly];
            const Vector3f* polygon = current->vertices + start;
            start += n;
            // A polygon whose clipped form might not fit the fixed buffers is dropped.
            if (2 * n > 255 || next->vertexCount + 2 * n > HullStage::kMaxVertices ||
                next->polygonCount >= HullStage::kMaxPolygons || capCount + n > 255)
                continue;
            uint8_t outCount = 0;
            if (ClipPolysByPlane(n, polygon, planes[p], outCount, next->vertices + next->vertexCount, capCount, cap))
            {
                next->counts[next->polygonCount++] = outCount;
                next->vertexCount += outCount;
            }
        }
        // Returning before anything is appended is what leaves out unchanged.
        if (next->polygonCount == 0)
            return;
        // The crossings become a polygon of their own that closes the cut, so the later planes
        // clip it too. The last plane needs none: no clipping follows, and its crossings are
        // already vertices of the clipped polygons.
        if (p < 5 && capCount > 0 && next->polygonCount < HullStage::kMaxPolygons &&
            next->vertexCount + capCount <= HullStage::kMaxVertices)
        {
            std::copy(cap, cap + capCount, next->vertices + next->vertexCount);
            next->counts[next->polygonCount++] = capCount;
            next->vertexCount += capCount;
        }
        std::swap(current, next);
    }

    const Vector3f towardsLight = -lightDir;
    // Shared corners are not merged. A frustum wholly inside the bounds keeps 6 faces of 4
    // vertices, so 24 points go out, each corner three times, and up to 48 with the exits.
    for (int i = 0; i < current->vertexCount; ++i)
    {
        const Vector3f& v = current->vertices[i];
        out.push_back(v);
        Vector3f exit;
        if (ExitPointFromBox(v, towardsLight, sceneBounds, exit))
            out.push_back(exit);
    }
}

void CalculateSphereFrom4Points(const Vector3f p[4], Vector3f& outCenter, float& outRadius)
{
    // Each point satisfies |p|² = 2 c.p + k with k = r² - |c|², which is linear in 2c and k.
    // Cramer's rule solves it: dx, dy and dz are a with one column replaced by |p|².
    Matrix4x4f a, dx, dy, dz, c;
    for (int i = 0; i < 4; ++i)
    {
        const float q = SqrMagnitude(p[i]);
        const float x = p[i].x, y = p[i].y, z = p[i].z;
        const float rowA[4] = {x, y, z, 1}, rowDx[4] = {q, y, z, 1}, rowDy[4] = {x, q, z, 1}, rowDz[4] = {x, y, q, 1}, rowC[4] = {q, x, y, z};
        for (int col = 0; col < 4; ++col)
        {
            a.Get(i, col) = rowA[col];
            dx.Get(i, col) = rowDx[col];
            dy.Get(i, col) = rowDy[col];
            dz.Get(i, col) = rowDz[col];
            c.Get(i, col) = rowC[col];
        }
    }
    const float detA = a.GetDeterminant();
    const double scale = 0.5 / (double)detA;
    outCenter = Vector3f((float)(dx.GetDeterminant() * scale), (float)(dy.GetDeterminant() * scale), (float)(dz.GetDeterminant() * scale));
    // c holds |p|² in its first column instead of its last. Moving it takes three column swaps and
    // flips the sign, so k = -det(c) / det(a) and the quotient is subtracted.
    outRadius = std::sqrt(SqrMagnitude(outCenter) - c.GetDeterminant() / detA);
}

void CalculateBoundingSphereFromFrustumPoints(const Vector3f points[8], Vector3f& outCenter, float& outRadius)
{
    auto containsBoth = [](const Vector3f& center, float sqrRadius, const Vector3f& a, const Vector3f& b) {
        return SqrMagnitude(a - center) <= sqrRadius && SqrMagnitude(b - center) <= sqrRadius;
    };

    // Tries the sphere on the far diagonal first, comparing squares so that the root is taken only
    // on success. With far corners at ±10, z = 10 and near corners at ±1, z = 1, the squared
    // radius is 200 and corner 0 is at 83, so it fits.
    Vector3f center = (points[5] + points[7]) * 0.5f;
    float sqrRadius = SqrMagnitude(points[5] - center);
    if (containsBoth(center, sqrRadius, points[0], points[3]))
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return;
    }
    center = (points[0] + points[3]) * 0.5f;
    sqrRadius = SqrMagnitude(points[0] - center);
    if (containsBoth(center, sqrRadius, points[5], points[7]))
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return;
    }
    // Neither two-point sphere holds the other pair, so the sphere is put through all four
    // corners.
    const Vector3f four[4] = {points[0], points[3], points[5], points[7]};
    CalculateSphereFrom4Points(four, outCenter, outRadius);
}

void CalculateSpotLightBounds(float range, float cotHalfAngle, const Matrix4x4f& lightToWorld, SpotLightBounds& outBounds)
{
    // Dividing by the cotangent multiplies by the tangent: range 10 and cotangent 2 give s = 5.
    // The square of half-side s encloses the cone's circle at that depth, and its corners are
    // listed going round it.
    const float s = range / cotHalfAngle;
    outBounds.points[0] = lightToWorld.GetPosition();
    outBounds.points[1] = lightToWorld.MultiplyPoint3(Vector3f(-s, -s, range));
    outBounds.points[2] = lightToWorld.MultiplyPoint3(Vector3f(s, -s, range));
    outBounds.points[3] = lightToWorld.MultiplyPoint3(Vector3f(s, s, range));
    outBounds.points[4] = lightToWorld.MultiplyPoint3(Vector3f(-s, s, range));
}
