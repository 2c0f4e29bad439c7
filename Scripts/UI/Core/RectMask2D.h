#pragma once
// RectMask2D: clips the graphics registered with it to its rectangle,
// intersected with the active rect masks above it, without the stencil
// buffer. Once per rebuild pass (as a clipper of the clipper registry) it
// hands the clip rectangle to its targets when it changed or a registration
// forced it, and culls those lying outside. RectangularVertexClipper turns a
// rect transform into a canvas's local rectangle. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/Utility/IndexedSet.h"

namespace UIScripts
{
struct RectangularVertexClipperScript
{
    DravikObject header;
    DravikArray* m_WorldCorners;    // Vector3[4]
    DravikArray* m_CanvasCorners;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.RectangularVertexClipper";
};

struct RectMask2DScript
{
    UIBehaviourScript base;
    RectangularVertexClipperScript* m_VertexClipper;
    VorlaEngineScripts::RectTransformScript* m_RectTransform;
    IndexedSetScript* m_Clippables;        // IndexedSet<IClippable>
    bool m_RecalculateClipMasks;
    DravikObject* m_ClipMasks;             // List<RectMask2D>, outermost first
    VorlaEngineScripts::RectScript m_LastClipRect;
    bool m_ForceClip;
    VorlaEngineScripts::BehaviourScript* m_Canvas;   // the farthest canvas above, cached
    DravikArray* m_Corners;                // Vector3[4]
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.RectMask2D";
};

// The all-zero rectangle for a null canvas.
VorlaEngineScripts::RectScript RectangularVertexClipperGetCanvasRect(RectangularVertexClipperScript* clipper,
                                                                     VorlaEngineScripts::RectTransformScript* rect,
                                                                     VorlaEngineScripts::BehaviourScript* canvas);

VorlaEngineScripts::RectTransformScript* RectMask2DRectTransform(RectMask2DScript* mask);
// The mask's rectangle in the local space of the farthest canvas above it.
VorlaEngineScripts::RectScript RectMask2DCanvasRect(RectMask2DScript* mask);
// Null clippables are ignored; each add or remove forces the next pass to
// hand the rectangle to every target. A removed one stops clipping at once.
void RectMask2DAddClippable(RectMask2DScript* mask, DravikObject* clippable);
void RectMask2DRemoveClippable(RectMask2DScript* mask, DravikObject* clippable);
void RectMask2DPerformClipping(RectMask2DScript* mask);
} // namespace UIScripts
