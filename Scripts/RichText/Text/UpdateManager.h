#pragma once
// The rich-text package's own rebuild schedulers. SCV_UpdateManager queues
// world-space texts and rebuilds them from every camera's pre-cull, so a text
// changed during the frame is laid out before the first camera culls; later
// cameras of the frame find empty queues. SCV_UpdateRegistry has the same two
// queues for canvas elements and runs them on the canvases' will-render
// event. Each is a process-wide singleton made on first use, its callback
// hooked then. An element's identity is its engine instance ID: one entry per
// queue until the next pass clears it. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstdint>
#include <span>

namespace Scrivo
{
struct TextScript;

// The four members both schedulers hold.
struct RebuildQueuesScript
{
    DravikObject header;
    DravikObject* m_LayoutRebuildQueue;    // List<element>, insertion order
    DravikObject* m_LayoutQueueLookup;     // Dictionary<int, int>: instance IDs queued for layout
    DravikObject* m_GraphicRebuildQueue;
    DravikObject* m_GraphicQueueLookup;
};

// Registration raises a null reference for a null element (or one that is no
// engine object) and leaves the queues alone. A Rebuild that raises ends the
// pass there with the queues kept, to be run again from the start next time.
struct SCV_UpdateManager
{
    static RebuildQueuesScript* instance();
    static bool RegisterTextElementForLayoutRebuild(TextScript* element);
    static bool RegisterTextElementForGraphicRebuild(TextScript* element);
    static void UnRegisterTextElementForRebuild(TextScript* element);
    static void DoRebuilds();
};

struct SCV_UpdateRegistry
{
    static RebuildQueuesScript* instance();
    // Elements are ICanvasElement objects.
    static bool RegisterCanvasElementForLayoutRebuild(DravikObject* element);
    static bool RegisterCanvasElementForGraphicRebuild(DravikObject* element);
    static void UnRegisterCanvasElementForRebuild(DravikObject* element);
    static void PerformUpdateForCanvasRendererObjects();
    static void PerformUpdateForMeshRendererObjects();
};

std::span<const DravikClassDefinition> GetUpdateManagerScriptClasses();
} // namespace Scrivo
