#pragma once
// Free helpers of the camera's pixel rectangles, projections and planes.

#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

// Clamps rect to bounds; the far edges use the old origin, sizes not below 0.
Rectf ClampRect(const Rectf& rect, const Rectf& bounds);

// World point to pixels of viewport, z the distance along the view
// direction; false (and 0) when the point lies on the camera plane.
bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectT<int>& viewport, Vector3f& out);
// Pixels and a distance back to the world; false (and 0) when degenerate.
bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out);
