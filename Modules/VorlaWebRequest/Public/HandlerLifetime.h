#pragma once
// The life of a download or upload handler: a reference count whose last drop
// destroys and frees it under the web-request label, and a weakly held script
// object whose binding the handler hears about.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

#include <atomic>
#include <cstdint>

namespace webhandler
{
template <class Handler>
void Release(Handler* handler, std::atomic<uint32_t>& references)
{
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Single inheritance: this is the address the allocation returned.
        handler->~Handler();
        free_alloc_internal(handler, kMemWebRequest);
    }
}

template <class Handler>
void BindScriptingObject(Handler& handler, ScriptingGCHandle& held, ScriptingObjectPtr object)
{
    if (held.GetHandle() != ScriptingGCHandle::kEmpty)
    {
        handler.OnUnbindScriptingObject();
        held.ReleaseAndClear();
    }
    if (object != nullptr)
    {
        held.AcquireWeak(object);
        handler.OnBindScriptingObject(object);
    }
}
} // namespace webhandler
