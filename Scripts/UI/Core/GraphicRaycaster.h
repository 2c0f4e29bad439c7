#pragma once
// GraphicRaycaster: the raycaster of a canvas. For a pointer position it
// reports every raycast-target graphic of its canvas under the point,
// front-most first, leaving out graphics that face away, lie behind the
// camera, or sit behind blocking physics objects. Main thread; the shared
// sort list makes raycasts non-reentrant.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/UI/Events/BaseRaycaster.h"

namespace UIScripts
{
// Bit 1: 2D objects block; bit 2: 3D objects block.
enum BlockingObjects : int32_t
{
    kBlockingNone = 0,
    kBlockingTwoD = 1,
    kBlockingThreeD = 2,
    kBlockingAll = 3,
};

struct GraphicRaycasterScript
{
    BaseRaycasterScript base;
    bool m_IgnoreReversedGraphics;
    int32_t m_BlockingObjects;
    VorlaEngineScripts::LayerMaskScript m_BlockingMask;
    VorlaEngineScripts::BehaviourScript* m_Canvas;   // cached Canvas of the same object
    DravikObject* m_RaycastResults;                  // List<Graphic>, reused
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.GraphicRaycaster";
};
static_assert(offsetof(GraphicRaycasterScript, m_BlockingObjects) == 28);
static_assert(offsetof(GraphicRaycasterScript, m_Canvas) == 40);

// Appends this canvas's hits for the pointer's position to the List<RaycastResult>.
void GraphicRaycasterRaycast(GraphicRaycasterScript* self, PointerEventDataScript* eventData, DravikObject* resultAppendList);
VorlaEngineScripts::CameraScript* GraphicRaycasterEventCamera(GraphicRaycasterScript* self);
} // namespace UIScripts
