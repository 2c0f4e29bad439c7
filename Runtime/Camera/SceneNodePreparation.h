#pragma once
// What a camera cull needs after its node culling: the visible renderers
// that want OnWillRenderObject or a per-type culling callback, found by
// jobs, and the OnWillRenderObject messages. Main thread.

#include "Runtime/Containers/dynamic_array.h"

class BaseRenderer;
struct CullResults;

// Schedules the search on the cull's prepareNodesFence; once it completes,
// the results' willRenderObjectRenderers and visibleRenderersByType hold the
// renderers in list, then visible, order. The visible lists must be final.
void PrepareSceneNodes(CullResults& results);

// Sends OnWillRenderObject to each renderer's game object; renderers that
// the scripts enable or disable meanwhile join or leave after the camera.
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);

