#pragma once
// Box, sphere, ray, segment, triangle and plane tests. Pure functions, safe
// on any thread (culling jobs call them concurrently).

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

// Centre form: strict overlap on all three axes (touching boxes do not intersect).
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Min/max form: touching boxes intersect.
bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap box when they intersect; out untouched otherwise.
bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);

bool IntersectAABBSphere(const AABB& aabb, const Sphere& sphere);
// Box in local space with local-to-world m (its TransformType), sphere in world space.
bool IntersectTransformedAABBSphere(const AABB& aabb, const Matrix4x4f& m, TransformType type, const Sphere& sphere);

// Plane i is tested only when bit i of mask is set.
bool IntersectAABBFrustum(const AABB& aabb, const Plane* planes, uint32_t mask);
bool IntersectAABBPlaneBounds(const AABB& aabb, const Plane* planes, int count);
bool IntersectAABBFrustumFull(const AABB& aabb, const Plane* planes);

// Packs planes four to a group (all normal x, all y, all z, all d: four
// Vector4f per group); the last group repeats the last plane in free lanes.
// Returns count rounded up to a multiple of 4. out holds that many Vector4f.
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out);
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out, int unused);
// count is the value PrepareOptimizedPlanes returned.
bool IntersectAABBPlaneBoundsOptimized(const AABB& aabb, const Vector4f* groups, int count);
// sphere as (centre, radius).
bool IntersectSpherePlaneBoundsOptimized(const Vector4f& sphere, const Vector4f* groups, int count);

// Only planes that face the ray; t written when the direction is usable.
bool IntersectRayPlaneOriented(const Ray& ray, const Plane& plane, float* t);
// Smallest such t and its plane's index; -1 and index -1 when none.
float RayDistanceToFrustumOriented(const Ray& ray, const Plane* planes, int count, int& outIndex);
// Distance to the nearest plane that has the point outside; 0 when inside all.
float PointDistanceToFrustum(const Vector4f& point, const Plane* planes, int count);

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* outPoint);

// Two-sided; t written only on a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);
