/*
 * Fills hooks of the player and the preload manager with thin calls into the scripting backend.
 * The domain travels as an opaque pointer from CurrentDomain to AttachThread, and DetachThread
 * undoes the attach on the thread that calls it. Installing and removing both read the present
 * hooks, change these four and write them back, so the others stay.
 */
#include "Runtime/Scripting/ScriptingPlayerHooks.h"

#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
void GarbageCollectManagedHeap()
{
    scripting_gc_collect_unsafe(scripting_gc_maxgeneration());
}

void* CurrentDomain()
{
    return scripting_domain_get();
}

void AttachThread(void* domain)
{
    // A null domain leaves the thread unattached.
    if (domain != nullptr)
        scripting_thread_attach(static_cast<ScriptingDomainPtr>(domain));
}

void DetachThread()
{
    // A thread that isn't attached has no current record, so there is nothing to detach.
    if (ScriptingThreadPtr thread = scripting_thread_current())
        scripting_thread_detach(thread);
}
} // namespace

void InstallScriptingPlayerHooks()
{
    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.garbageCollectManagedHeap = &GarbageCollectManagedHeap;
    SetPlayerEngineHooks(engine);

    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.getCurrentDomain = &CurrentDomain;
    preload.attachThread = &AttachThread;
    preload.detachThread = &DetachThread;
    SetPreloadManagerHooks(preload);
}

void RemoveScriptingPlayerHooks()
{
    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.garbageCollectManagedHeap = nullptr;
    SetPlayerEngineHooks(engine);

    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.getCurrentDomain = nullptr;
    preload.attachThread = nullptr;
    preload.detachThread = nullptr;
    SetPreloadManagerHooks(preload);
}
