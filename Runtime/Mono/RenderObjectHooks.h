#pragma once
// Where a script component with an OnRenderObject message links its node:
// the render manager's OnRenderObject list, which the graphics layer installs
// when it creates the manager. Null: no cameras, nothing is linked.
// Main thread.

#include "Runtime/Utilities/LinkedList.h"

class MonoBehaviour;

struct RenderObjectHooks
{
    // Moves the node to the front of the list.
    void (*addRenderObjectCallback)(ListNode<MonoBehaviour>& node);
};

void SetRenderObjectHooks(const RenderObjectHooks& hooks);
const RenderObjectHooks& GetRenderObjectHooks();
