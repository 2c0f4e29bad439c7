/*
 * Wraps a runtime handle to a managed object: Acquire creates it, Resolve reads the target and
 * ReleaseAndClear frees it. Strong handles answer from the cached address, weak ones ask the
 * runtime.
 */
#include "Runtime/Scripting/ScriptingGCHandle.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, ScriptingGCHandleWeakness weakness)
{
    m_Weakness = weakness;
    if (object == nullptr)
    {
        m_Handle = kEmpty;
        m_Object = nullptr;
        return;
    }
    if (weakness == GCHANDLE_WEAK)
    {
        m_Handle = scripting_gchandle_weakref_new(object, false);
        // No address is cached for a weak handle, because the collector may take the object and
        // leave the pointer stale.
        m_Object = nullptr;
    }
    else
    {
        m_Handle = scripting_gchandle_new(object, true);
        m_Object = object;
    }
}

void ScriptingGCHandle::ReleaseAndClear()
{
    // Clearing to kEmpty afterwards makes a second release do nothing.
    if (m_Handle != kEmpty)
        scripting_gchandle_free((uint32_t)m_Handle);
    m_Handle = kEmpty;
    m_Weakness = GCHANDLE_INVALID;
    m_Object = nullptr;
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    // A strong handle acquired for null also returns here, with its null m_Object.
    if (m_Weakness == GCHANDLE_STRONG)
        return m_Object;
    if (m_Handle == kEmpty)
        return nullptr;
    return ResolveBackendNativeGCHandle((uint32_t)m_Handle);
}

ScriptingObjectPtr ScriptingGCHandle::ResolveBackendNativeGCHandle(uint32_t handle)
{
    return scripting_gchandle_get_target(handle);
}
