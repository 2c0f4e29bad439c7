#pragma once
// Assets that other systems hold by instance ID and that unused-asset
// collections must keep: a reference count per ID, from first use to the
// runtime clean-up. Main thread.

#include "Runtime/Containers/hash_map.h"

#include <cstdint>

struct GarbageCollectorThreadState;

class AssetReferenceStorage
{
public:
    explicit AssetReferenceStorage(MemLabelId label);
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    void AddReference(int32_t instanceID);
    // The entry goes with its last reference.
    void ReleaseReference(int32_t instanceID);
    uint32_t GetReferenceCount(int32_t instanceID) const;
    void MarkTrackedAssetsAsUsed(GarbageCollectorThreadState& state);

    // Created on first use.
    static AssetReferenceStorage& Get();

private:
    core::hash_map<int32_t, uint32_t> m_References;
};

// One reference to an asset (0 for none), released when the handle goes.
class AssetReference
{
public:
    AssetReference() = default;
    explicit AssetReference(int32_t instanceID);
    AssetReference(const AssetReference& other);
    AssetReference& operator=(const AssetReference& other);
    ~AssetReference();

    int32_t GetInstanceID() const { return m_InstanceID; }

private:
    int32_t m_InstanceID = 0;
};
