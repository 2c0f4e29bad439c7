/*
 * Moves element points onto a canvas's pixel grid and measures how far a screen point lies from a
 * rectangle. Both snapping calls first gather matrices, grid origin and scale into a SnapSpace,
 * then send points into canvas space, round them there and bring them back. Where no snapping
 * applies, the input returns unchanged. The hit test uses a ray against two triangles with a
 * camera, and a flat distance without one. Nothing is kept between calls.
 */
#include "Runtime/UI/RectTransformUtil.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
// The matrices lead from the element's local space to the pixel canvas's local space and back; x0
// and y0 are that canvas's rect corner, where the grid starts, and scale is pixels per canvas
// unit.
struct SnapSpace
{
    Matrix4x4f toPixels;
    Matrix4x4f fromPixels;
    float x0, y0, scale;
};

// False when the point or rect stays as it is.
bool FindSnapSpace(Transform* element, Canvas* canvas, SnapSpace& space)
{
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kRenderModeWorldSpace)
        return false;
    const float scale = canvas->GetTopCanvas().GetOwnScaleFactor();
    // Snap divides by the scale, so zero must stop here.
    if (scale == 0 || !canvas->GetPixelPerfect())
        return false;
    Canvas* pixelCanvas = canvas;
    // Climbs while the canvases stay pixel-perfect, ending with the outermost of that unbroken
    // run; a parent that is not ends the climb even if one above it is.
    for (Canvas* current = canvas; current->GetPixelPerfect() && current->GetParentCanvas() != nullptr;)
    {
        current = current->GetParentCanvas();
        if (current->GetPixelPerfect())
            pixelCanvas = current;
    }
    RectTransform* pixelRect = pixelCanvas->GetGameObject().QueryComponent<RectTransform>();
    if (pixelRect == nullptr)
        return false;
    space.toPixels = pixelRect->GetWorldToLocalMatrix();
    space.toPixels *= element->GetLocalToWorldMatrix();
    InvertMatrix4x4_Full(space.toPixels, space.fromPixels);
    const Rectf r = pixelRect->GetRect();
    space.x0 = r.x;
    space.y0 = r.y;
    space.scale = scale;
    return true;
}

// Full projective transform; a w near zero gives the origin instead of a huge or infinite point.
Vector3f Project(const Matrix4x4f& m, const Vector3f& q)
{
    const float w = m(3, 0) * q.x + m(3, 1) * q.y + m(3, 2) * q.z + m(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return m.MultiplyPoint3(q) / w;
}

// Rounds to the nearest pixel, halves upward. With scale 2 and x0 -100, x 10.3 is 220.6 pixels in,
// becomes 221, and returns as 10.5.
Vector3f Snap(const SnapSpace& space, const Vector3f& p)
{
    const float s = space.scale;
    return Vector3f(space.x0 + (1.0f / s) * std::floor(s * (p.x - space.x0) + 0.5f),
                    space.y0 + (1.0f / s) * std::floor(s * (p.y - space.y0) + 0.5f), p.z);
}

Vector3f AdjustThrough(const SnapSpace& space, const Vector3f& p)
{
    return Project(space.fromPixels, Snap(space, Project(space.toPixels, p)));
}
} // namespace

Vector2f PixelAdjustPoint(const Vector2f& p, Transform* element, Canvas* canvas)
{
    SnapSpace space;
    if (!FindSnapSpace(element, canvas, space))
        return p;
    const Vector3f result = AdjustThrough(space, Vector3f(p.x, p.y, 0));
    return Vector2f(result.x, result.y);
}

Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas)
{
    if (element == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = element->GetRect();
    SnapSpace space;
    if (!FindSnapSpace(element, canvas, space))
        return r;
    // Each edge is snapped by its midpoint, so the size follows from the snapped edges: on an
    // aligned grid of scale 1 from 0, edges 0.4 and 10.6 become 0 and 11.
    const Vector3f left = AdjustThrough(space, Vector3f(r.x, r.y + r.height * 0.5f, 0));
    const Vector3f bottom = AdjustThrough(space, Vector3f(r.x + r.width * 0.5f, r.y, 0));
    const Vector3f right = AdjustThrough(space, Vector3f(r.x + r.width, r.y + r.height * 0.5f, 0));
    const Vector3f top = AdjustThrough(space, Vector3f(r.x + r.width * 0.5f, r.y + r.height, 0));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

bool PointInRectangle(const Vector2f& screenPoint, RectTransform* element, Camera* camera)
{
    if (element == nullptr)
        return false;
    const Rectf r = element->GetRect();
    // Corners run around the outline; the triangles' shared diagonal and the edge loops in
    // DistanceToRectangle rely on that order.
    const Vector3f corners[4] = {
        element->TransformPoint(Vector3f(r.x, r.y, 0)),
        element->TransformPoint(Vector3f(r.x, r.y + r.height, 0)),
        element->TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0)),
        element->TransformPoint(Vector3f(r.x + r.width, r.y, 0)),
    };
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    return DistanceToRectangle(corners, screenPoint) == 0.0f;
}

float DistanceToRectangle(const Vector3f* corners, const Vector2f& p)
{
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = corners[(i + 3) % 4];
        const Vector3f& b = corners[i];
        // The half-open test counts a shared corner once and skips horizontal edges, so the
        // division never meets a zero height.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f point(p.x, p.y, 0);
    float best = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f a(corners[i].x, corners[i].y, 0);
        const Vector3f b(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0);
        best = std::min(best, DistancePointToLineSegment(point, a, b));
    }
    return best;
}

float DistancePointToLineSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float lengthSquared = SqrMagnitude(d);
    if (lengthSquared == 0)
        return Magnitude(p - a);
    // Position along the segment, 0 at a and 1 at b. From (0,0) to (10,0), point (13,4) gives 1.3,
    // so the distance is to b: 5.
    const float t = Dot(p - a, d) / lengthSquared;
    if (t < 0)
        return Magnitude(p - a);
    if (t > 1)
        return Magnitude(p - b);
    return Magnitude(p - (a + d * t));
}
} // namespace UI
