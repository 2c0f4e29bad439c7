#pragma once
// VorlaEngine.RectTransformUtility: screen rays, screen points in a
// rectangle's plane, the layout flips computed on the script side, and
// pixel snapping and rectangle hits through the native geometry. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/TransformScripts.h"

namespace VorlaEngineScripts
{
struct CameraScript;

// The camera's ray through (x, y, 0); without a camera the ray from (x, y, -100) along +z.
RayScript RectTransformUtilityScreenPointToRay(CameraScript* camera, Vector2Script screenPoint);
bool RectTransformUtilityScreenPointToWorldPointInRectangle(RectTransformScript* rect, Vector2Script screenPoint, CameraScript* camera,
                                                            Vector3Script& worldPoint);
bool RectTransformUtilityScreenPointToLocalPointInRectangle(RectTransformScript* rect, Vector2Script screenPoint, CameraScript* camera,
                                                            Vector2Script& localPoint);
// A null or destroyed rect transform is ignored; children are flipped first
// when recursive, without keeping their positioning.
void RectTransformUtilityFlipLayoutOnAxis(RectTransformScript* rect, int32_t axis, bool keepPositioning, bool recursive);
void RectTransformUtilityFlipLayoutAxes(RectTransformScript* rect, bool keepPositioning, bool recursive);
// Through the native calls; canvas is a VorlaEngine.Canvas, null allowed.
Vector2Script RectTransformUtilityPixelAdjustPoint(Vector2Script point, TransformScript* element, ObjectScript* canvas);
RectScript RectTransformUtilityPixelAdjustRect(RectTransformScript* rect, ObjectScript* canvas);
bool RectTransformUtilityRectangleContainsScreenPoint(RectTransformScript* rect, Vector2Script screenPoint, CameraScript* camera);
} // namespace VorlaEngineScripts
