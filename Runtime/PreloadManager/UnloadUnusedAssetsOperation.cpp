/*
 * Frees unused assets in two steps: Perform closes unchanged file streams, then
 * IntegrateMainThread collects the assets and sets progress to 1, while the create function queues
 * the operation.
 */
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

void UnloadUnusedAssetsOperation::Perform()
{
    // Without a persistent manager there are no streams to close, so this step does nothing.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(m_IncludeManagedObjects);
    m_Progress.store(1.0f, std::memory_order_relaxed);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedObjects)
{
    UnloadUnusedAssetsOperation* operation =
        VORLA_NEW(UnloadUnusedAssetsOperation, kMemManager)(kMemManager, includeManagedObjects);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
