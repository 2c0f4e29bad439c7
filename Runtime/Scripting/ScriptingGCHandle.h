#pragma once
// The one way native code holds a managed object: a strong handle keeps it
// alive and caches its address (read without asking the runtime), a weak one
// lets the collector take it and then reads null. A plain value owned by its
// holder; the runtime's handle table is thread-safe.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

enum ScriptingGCHandleWeakness : int32_t
{
    GCHANDLE_INVALID = 0,
    GCHANDLE_WEAK = 1,
    GCHANDLE_STRONG = 2,
};

class ScriptingGCHandle
{
public:
    static constexpr uint64_t kEmpty = ~uint64_t(0);

    ScriptingGCHandle() = default;

    // Overwrites without releasing: a holder releases first.
    void Acquire(ScriptingObjectPtr object, ScriptingGCHandleWeakness weakness);
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, GCHANDLE_WEAK); }
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, GCHANDLE_STRONG); }
    void ReleaseAndClear();

    ScriptingObjectPtr Resolve() const;
    bool HasTarget() const { return Resolve() != nullptr; }
    uint64_t GetHandle() const { return m_Handle; }
    ScriptingGCHandleWeakness GetWeakness() const { return m_Weakness; }
    ScriptingObjectPtr GetCachedObject() const { return m_Object; }

    static ScriptingObjectPtr ResolveBackendNativeGCHandle(uint32_t handle);

private:
    uint64_t m_Handle = kEmpty;
    ScriptingGCHandleWeakness m_Weakness = GCHANDLE_INVALID;
    ScriptingObjectPtr m_Object = nullptr;
};
