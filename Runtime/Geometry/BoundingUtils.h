#pragma once
// Frustum corner points, light volumes and bounding spheres for culling and
// shadow set-up.
//
// Frustum corner arrays hold eight points in normalised-device order:
// 0 (-1,-1,-1), 1 (+1,-1,-1), 2 (+1,+1,-1), 3 (-1,+1,-1), then 4..7 the same
// with z = +1; 0..3 is the near face and point k + 4 lies behind point k.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// Apex, then the four far corners.
struct SpotLightBounds
{
    Vector3f points[5];
};

// Corners through the full matrix with division by w; |w| <= 1e-7 gives (0, 0, 0).
void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f out[8]);
// The slice of the frustum between two depth fractions.
void GetFrustumPortion(const Vector3f points[8], float nearT, float farT, Vector3f out[8]);

// Extends bounds (callers pass an empty box) by the clip-space extent of a
// convex volume given as polygons (one vertex count byte per polygon), after
// clipping to w >= 0 and the near plane; then clamps to [-1, 1]. At most 8
// polygons and 64 vertices per clipping stage are used.
void CalcHullBounds(const Vector3f* vertices, const uint8_t* vertexCounts, int polygonCount, const Matrix4x4f& matrix, MinMaxAABB& bounds);

// One Sutherland-Hodgman step: keeps the part of the polygon with
// n.p + d >= 0. Crossing points are also appended to capVertices (capCount
// counts them). outVertices needs room for 2 * vertexCount points.
bool ClipPolysByPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount, Vector3f* outVertices,
                      uint8_t& capCount, Vector3f* capVertices);

// Points of the view frustum inside sceneBounds, each followed by its exit
// point from sceneBounds along -lightDir. Appends to out; leaves it
// unchanged when nothing of the frustum is inside.
void CalculateFocusedLightHull(const Vector3f points[8], const Vector3f& lightDir, const MinMaxAABB& sceneBounds, dynamic_array<Vector3f>& out);

void CalculateBoundingSphereFromFrustumPoints(const Vector3f points[8], Vector3f& outCenter, float& outRadius);
// Sphere through four points; coplanar points give non-finite results.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);

// cotHalfAngle is the cotangent of half the spot angle.
void CalculateSpotLightBounds(float range, float cotHalfAngle, const Matrix4x4f& lightToWorld, SpotLightBounds& outBounds);
