#pragma once
// Closes the persistent manager's unchanged file streams on the preload
// thread, then collects unused assets on the main thread. Never runs beside
// another operation: the preload thread waits until the collection is done.

#include "Runtime/PreloadManager/PreloadManagerOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(MemLabelId label, bool includeManagedObjects)
        : PreloadManagerOperation(label), m_IncludeManagedObjects(includeManagedObjects)
    {
    }

    void Perform() override;
    void IntegrateMainThread() override;
    bool GetAllowParallelExecution() override { return false; }
    core::string GetDebugName() override { return core::string("UnloadUnusedAssets"); }

    bool GetIncludeManagedObjects() const { return m_IncludeManagedObjects; }

private:
    bool m_IncludeManagedObjects;
};

// Queued on the global preload manager; the caller owns the creator's reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedObjects);
