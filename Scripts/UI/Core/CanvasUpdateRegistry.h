#pragma once
// The rebuild scheduler: elements register for layout or graphic rebuild, and
// once per frame, on the canvases' will-render event, every queued element
// runs through the layout phases, the clippers cull, then the graphic phases
// run. Main thread; the two flags guard against re-entrant registration.

#include "Scripts/UI/Utility/IndexedSet.h"

#include <cstdint>

namespace UIScripts
{
enum CanvasUpdate : int32_t
{
    kCanvasUpdatePrelayout = 0,
    kCanvasUpdateLayout = 1,
    kCanvasUpdatePostLayout = 2,
    kCanvasUpdatePreRender = 3,
    kCanvasUpdateLatePreRender = 4,
};

struct CanvasUpdateRegistryScript
{
    DravikObject header;
    bool m_PerformingLayoutUpdate;
    bool m_PerformingGraphicUpdate;
    IndexedSetScript* m_LayoutRebuildQueue;    // IndexedSet<ICanvasElement>
    IndexedSetScript* m_GraphicRebuildQueue;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.CanvasUpdateRegistry";
};
static_assert(offsetof(CanvasUpdateRegistryScript, m_LayoutRebuildQueue) == 24);

// Made on first use; its PerformUpdate then handles Canvas.willRenderCanvases.
CanvasUpdateRegistryScript* CanvasUpdateRegistryInstance();
// Elements are ICanvasElement objects. Layout registration is taken at any
// time; false when the element is queued already.
bool TryRegisterCanvasElementForLayoutRebuild(DravikObject* element);
// Refused with an error while the graphic phases run.
bool TryRegisterCanvasElementForGraphicRebuild(DravikObject* element);
// Completes and removes the element from both queues, except from a queue
// whose phases are running (logged).
void UnRegisterCanvasElementForRebuild(DravikObject* element);
bool IsRebuildingLayout();
bool IsRebuildingGraphics();
// One rebuild pass.
void CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryScript* registry);
} // namespace UIScripts
