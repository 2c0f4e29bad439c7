#pragma once
// MaskUtilities: the hierarchy walks shared by masks, maskable graphics and
// rect masks: stencil depth, the root sort-override canvas, the notices to
// everything under a mask that changed, and which rect masks clip what.
// Every walk takes its lists from the list pools. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"

namespace UIScripts
{
struct RectMask2DScript;

// RecalculateMasking on every IMaskable (RecalculateClipping on every
// IClippable) on the mask's active descendants, the mask's own object left out.
void MaskUtilitiesNotifyStencilStateChanged(VorlaEngineScripts::ComponentScript* mask);
void MaskUtilitiesNotify2DMaskStateChanged(VorlaEngineScripts::ComponentScript* mask);
// The transform of the nearest sort-overriding canvas at or above start, else
// of the farthest canvas; null without a canvas.
VorlaEngineScripts::TransformScript* MaskUtilitiesFindRootSortOverrideCanvas(VorlaEngineScripts::TransformScript* start);
// Levels above the transform, up to and including stopAt, with an enabled
// mask whose graphic is active.
int32_t MaskUtilitiesGetStencilDepth(VorlaEngineScripts::TransformScript* transform, VorlaEngineScripts::TransformScript* stopAt);
bool MaskUtilitiesIsDescendantOrSelf(VorlaEngineScripts::TransformScript* ancestor, VorlaEngineScripts::TransformScript* transform);
// The nearest active and enabled rect mask above the clippable (not on its own
// object), unless a sort-overriding canvas lies between them; else null.
RectMask2DScript* MaskUtilitiesGetRectMaskForClippable(DravikObject* clippable);
// Fills masks (List<RectMask2D>) with the active rect masks at or above the
// clipper that no sort-overriding canvas cuts off, outermost first.
void MaskUtilitiesGetRectMasksForClip(RectMask2DScript* clipper, DravikObject* masks);
} // namespace UIScripts
