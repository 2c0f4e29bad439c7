#pragma once
// The canvas module's members the masking classes use, called through the
// module's script classes: canvases, canvas renderers and rect transform
// corners. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/TransformScripts.h"

namespace UIScripts
{
DravikClass* CanvasModuleClass(const char* name);
DravikObject* CanvasType();

bool CanvasOverrideSorting(VorlaEngineScripts::BehaviourScript* canvas);
int32_t CanvasGetRenderMode(VorlaEngineScripts::BehaviourScript* canvas);
VorlaEngineScripts::BehaviourScript* CanvasGetRootCanvas(VorlaEngineScripts::BehaviourScript* canvas);

bool RendererGetCull(VorlaEngineScripts::ComponentScript* renderer);
void RendererSetCull(VorlaEngineScripts::ComponentScript* renderer, bool cull);
bool RendererHasMoved(VorlaEngineScripts::ComponentScript* renderer);
void RendererEnableRectClipping(VorlaEngineScripts::ComponentScript* renderer, VorlaEngineScripts::RectScript rect);
void RendererDisableRectClipping(VorlaEngineScripts::ComponentScript* renderer);
void RendererSetHasPopInstruction(VorlaEngineScripts::ComponentScript* renderer, bool value);
void RendererSetPopMaterialCount(VorlaEngineScripts::ComponentScript* renderer, int32_t count);
void RendererSetPopMaterial(VorlaEngineScripts::ComponentScript* renderer, VorlaEngineScripts::ObjectScript* material, int32_t index);

// The four world corners (bottom-left, top-left, top-right, bottom-right)
// into corners, a Vector3[4].
void RectTransformWorldCorners(VorlaEngineScripts::RectTransformScript* rect, DravikArray* corners);
VorlaEngineScripts::Vector3Script* CornersOf(DravikArray* corners);
DravikArray* NewCorners();
VorlaEngineScripts::Vector3Script TransformInverseTransformPoint(VorlaEngineScripts::TransformScript* transform,
                                                                 VorlaEngineScripts::Vector3Script point);
VorlaEngineScripts::Matrix4x4Script TransformWorldToLocalMatrix(VorlaEngineScripts::TransformScript* transform);
VorlaEngineScripts::Vector3Script MultiplyPoint(const VorlaEngineScripts::Matrix4x4Script& m, VorlaEngineScripts::Vector3Script p);

// Overlap of two rectangles that also accepts negative widths and heights.
bool RectOverlapsAllowInverse(VorlaEngineScripts::RectScript a, VorlaEngineScripts::RectScript b);
// Corner 0 with the extent to corner 2.
VorlaEngineScripts::RectScript RectFromCorners(const VorlaEngineScripts::Vector3Script* corners);
} // namespace UIScripts
