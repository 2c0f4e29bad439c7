/*
 * Brings the core runtime up and down behind one flag. The memory manager starts before the
 * file-system hook and the start-up table run, and is destroyed after their clean-up counterparts.
 * The hooks are plain function pointers, so startup has to be installed before RuntimeInitialize
 * to be called.
 */
#include "Runtime/Core/RuntimeInitialize.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
bool gRuntimeInitialized;
RuntimeFileSystemHooks gFileSystemHooks;
}

void SetRuntimeFileSystemHooks(const RuntimeFileSystemHooks& hooks)
{
    gFileSystemHooks = hooks;
}

bool IsRuntimeInitialized()
{
    return gRuntimeInitialized;
}

bool RuntimeInitialize()
{
    if (gRuntimeInitialized)
        return false;
    // Set before the steps below, so IsRuntimeInitialized is already true while start-up functions
    // run.
    gRuntimeInitialized = true;
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    MemoryManager::StaticInitialize();
    if (gFileSystemHooks.startup != nullptr)
        gFileSystemHooks.startup();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    return true;
}

void RuntimeCleanup()
{
    if (!gRuntimeInitialized)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    if (gFileSystemHooks.shutdown != nullptr)
        gFileSystemHooks.shutdown();
    File::CleanupClass();
    MemoryManager::FrameMaintenance(true);
    ReleaseLogHandlers();
    MemoryManager::StaticDestroy();
    gRuntimeInitialized = false;
}
