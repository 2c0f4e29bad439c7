/*
 * Keeps assets alive through counted instance IDs. Each AssetReference with a non-zero ID holds
 * one count in the shared storage, and the storage registers a callback that marks every counted
 * ID as a root during shared-asset collection.
 */
#include "Runtime/Misc/AssetReferenceStorage.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<AssetReferenceStorage> s_AssetReferenceStorage("AssetReferenceStorage", nullptr, kMemAssetReference, 16,
                                                             kRuntimeStaticCreateOnFirstAccess, 0);

// The callback receives its user pointer as const void*, so the cast restores the storage type
// that the constructor registered.
void MarkTrackedAssets(const void* storage, GarbageCollectorThreadState& state)
{
    const_cast<AssetReferenceStorage*>(static_cast<const AssetReferenceStorage*>(storage))->MarkTrackedAssetsAsUsed(state);
}
} // namespace

AssetReferenceStorage::AssetReferenceStorage(MemLabelId label) : m_References(label)
{
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Register(&MarkTrackedAssets, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    // Must pass the same function and pointer as Register, or the callback would outlive the
    // object it points at.
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Unregister(&MarkTrackedAssets, this);
}

void AssetReferenceStorage::AddReference(int32_t instanceID)
{
    // The first reference creates the entry, which has to start at 0.
    ++m_References[instanceID];
}

void AssetReferenceStorage::ReleaseReference(int32_t instanceID)
{
    auto found = m_References.find(instanceID);
    if (found == m_References.end())
        return;
    // Erasing at zero stops the asset from being marked and keeps later releases from wrapping the
    // unsigned count; unknown IDs are ignored above.
    if (--found->second == 0)
        m_References.erase(found);
}

uint32_t AssetReferenceStorage::GetReferenceCount(int32_t instanceID) const
{
    auto found = m_References.find(instanceID);
    return found != m_References.end() ? found->second : 0;
}

void AssetReferenceStorage::MarkTrackedAssetsAsUsed(GarbageCollectorThreadState& state)
{
    for (const auto& entry : m_References)
        MarkInstanceIDAsRoot(entry.first, state);
}

AssetReferenceStorage& AssetReferenceStorage::Get()
{
    return *s_AssetReferenceStorage;
}

AssetReference::AssetReference(int32_t instanceID) : m_InstanceID(instanceID)
{
    // ID 0 means no asset and never enters the table.
    if (m_InstanceID != 0)
        AssetReferenceStorage::Get().AddReference(m_InstanceID);
}

AssetReference::AssetReference(const AssetReference& other) : AssetReference(other.m_InstanceID)
{
}

AssetReference& AssetReference::operator=(const AssetReference& other)
{
    // Adding before releasing keeps the entry alive on self-assignment: a count of 1 goes to 2 and
    // back to 1 instead of being erased in between.
    if (other.m_InstanceID != 0)
        AssetReferenceStorage::Get().AddReference(other.m_InstanceID);
    if (m_InstanceID != 0)
        AssetReferenceStorage::Get().ReleaseReference(m_InstanceID);
    m_InstanceID = other.m_InstanceID;
    return *this;
}

AssetReference::~AssetReference()
{
    // The storage may already be gone at the end of the process.
    if (m_InstanceID != 0 && s_AssetReferenceStorage.IsInitialized())
        AssetReferenceStorage::Get().ReleaseReference(m_InstanceID);
}
