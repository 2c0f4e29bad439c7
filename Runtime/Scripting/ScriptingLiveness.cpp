/*
 * Connects the unused-asset collection to the scripting runtime's liveness calculation by filling
 * four of its hooks. Begin allocates a pass that the collector carries as an opaque pointer,
 * FromObject and FromStatics feed roots into it, and End closes the calculation and frees the
 * pass. Wrappers the runtime finds come back through ReportWrappers, which hands their instance
 * IDs to the collector's report callback.
 */
#include "Runtime/Scripting/ScriptingLiveness.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
struct LivenessPass
{
    DravikLivenessState* state;
    ManagedLivenessHooks::Report report;
    void* userData;
};

// Wrappers arrive while the managed world is stopped: IDs go out in chunks
// from the stack, nothing is allocated.
void ReportWrappers(ScriptingObjectPtr* wrappers, int count, void* userData)
{
    LivenessPass& pass = *static_cast<LivenessPass*>(userData);
    enum { kChunk = 256 };
    int32_t ids[kChunk];
    int filled = 0;
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = Scripting::GetInstanceIDFor(wrappers[i]);
        // Wrappers whose ID is 0 are left out, so report gets only non-zero IDs.
        if (id == 0)
            continue;
        ids[filled++] = id;
        // With 600 wrappers of non-zero ID, report runs with 256, again with 256, and then with 88
        // from the flush after the loop.
        if (filled == kChunk)
        {
            pass.report(ids, filled, pass.userData);
            filled = 0;
        }
    }
    if (filled > 0)
        pass.report(ids, filled, pass.userData);
}

void* Begin(int capacity, ManagedLivenessHooks::Report report, void* userData, void (*worldStarted)(), void (*worldStopped)())
{
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingClassPtr engineObject = manager != nullptr ? manager->GetScriptingClass("VorlaEngine.dll", "VorlaEngine", "Object") : nullptr;
    // Without a manager or the Object class there is no pass: null goes back before anything is
    // allocated.
    if (engineObject == nullptr)
        return nullptr;
    LivenessPass* pass = VORLA_NEW(LivenessPass, kMemGarbageCollector)();
    pass->report = report;
    pass->userData = userData;
    // The pass is the callback's user data, so report and userData must be set before this call.
    pass->state = scripting_liveness_calculation_begin(engineObject, capacity, &ReportWrappers, pass, worldStarted, worldStopped);
    return pass;
}

void FromObject(Object& object, void* pass)
{
    // An object with no cached wrapper contributes no root.
    if (ScriptingObjectPtr wrapper = Scripting::GetCachedScriptingObject(object))
        scripting_liveness_calculation_from_root(wrapper, static_cast<LivenessPass*>(pass)->state);
}

void FromStatics(void* pass)
{
    scripting_liveness_calculation_from_statics(static_cast<LivenessPass*>(pass)->state);
}

void End(void* pass)
{
    LivenessPass* p = static_cast<LivenessPass*>(pass);
    // The calculation ends before the pass is deleted, because it was given the pass as callback
    // data.
    scripting_liveness_calculation_end(p->state);
    VORLA_DELETE(p, kMemGarbageCollector);
}
} // namespace

void InstallScriptingLivenessHooks()
{
    ManagedLivenessHooks hooks = GetManagedLivenessHooks();
    hooks.begin = &Begin;
    hooks.fromObject = &FromObject;
    hooks.fromStatics = &FromStatics;
    hooks.end = &End;
    SetManagedLivenessHooks(hooks);
}

void RemoveScriptingLivenessHooks()
{
    ManagedLivenessHooks hooks = GetManagedLivenessHooks();
    hooks.begin = nullptr;
    hooks.fromObject = nullptr;
    hooks.fromStatics = nullptr;
    hooks.end = nullptr;
    SetManagedLivenessHooks(hooks);
}
