#pragma once
// The rect transform values the layout components read and drive, through
// the rect transform's internal calls, and the few RectOffset reads they need.
// Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/TransformScripts.h"

namespace UIScripts
{
VorlaEngineScripts::RectScript RectOfTransform(VorlaEngineScripts::RectTransformScript* rect);
VorlaEngineScripts::Vector2Script RectAnchorMin(VorlaEngineScripts::RectTransformScript* rect);
VorlaEngineScripts::Vector2Script RectAnchorMax(VorlaEngineScripts::RectTransformScript* rect);
void RectSetAnchorMin(VorlaEngineScripts::RectTransformScript* rect, VorlaEngineScripts::Vector2Script value);
void RectSetAnchorMax(VorlaEngineScripts::RectTransformScript* rect, VorlaEngineScripts::Vector2Script value);
void RectSetAnchoredPosition(VorlaEngineScripts::RectTransformScript* rect, VorlaEngineScripts::Vector2Script value);
void RectSetSizeDelta(VorlaEngineScripts::RectTransformScript* rect, VorlaEngineScripts::Vector2Script value);
// The rect's width (axis 0) or height (axis 1).
float RectSize(VorlaEngineScripts::RectTransformScript* rect, int32_t axis);
float& AxisOf(VorlaEngineScripts::Vector2Script& v, int32_t axis);

// A new zero offset.
VorlaEngineScripts::RectOffsetScript* NewRectOffset();
// left, right, top, bottom; a null offset reads 0.
int32_t RectOffsetSide(VorlaEngineScripts::RectOffsetScript* offset, int32_t side);
// Left + right on axis 0, top + bottom otherwise, in one call; 0 as RectOffsetSide gives.
int32_t RectOffsetAlongAxis(VorlaEngineScripts::RectOffsetScript* offset, int32_t axis);
} // namespace UIScripts
