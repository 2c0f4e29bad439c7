#pragma once
// Pixel snapping for pixel-perfect canvases and point-in-rectangle tests,
// for the UI framework's script side. Pure computations, main thread.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// p is in the element's local space.
Vector2f PixelAdjustPoint(const Vector2f& p, Transform* element, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas);
// The camera of the element's canvas; null for an overlay canvas.
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* element, Camera* camera);
// corners: four points; only x and y are used.
float DistanceToRectangle(const Vector3f* corners, const Vector2f& p);
float DistancePointToLineSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b);
} // namespace UI
