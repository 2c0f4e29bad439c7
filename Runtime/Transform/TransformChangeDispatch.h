#pragma once
// Tells each registered system which transforms changed: one bit per system,
// at most 64 systems. Setters mark the bit in every node of the changed
// subtree that is interested in it; a system later collects and clears its
// bits for all queued hierarchies at once, in jobs.
//
// Threads: registration, marking and queueing on the main thread. Collection
// runs in jobs while the calling thread waits; each job owns a disjoint range
// of the queue.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <cstdint>

namespace Vorla { class Type; }
namespace profiling { struct Marker; }

struct TransformChangeSystemHandle
{
    int32_t index = -1;

    bool IsValid() const { return index >= 0; }
    uint64_t Mask() const { return IsValid() ? uint64_t(1) << index : 0; }
    bool operator==(const TransformChangeSystemHandle& o) const { return index == o.index; }
};

class TransformChangeDispatch
{
public:
    enum InterestType : uint32_t
    {
        kInterestedInGlobalPosition = 1,
        kInterestedInGlobalRotation = 2,
        kInterestedInGlobalScale = 4,
        kInterestedInDispatchUpdate = 8,
        kInterestedInParent = 16,
        kInterestedInSiblingOrder = 32,
        kInterestedInAnimation = 64,
    };
    enum { kMaxSystems = 64, kInterestKindCount = 7, kBatchSize = 32, kMaxJobs = 16 };

    // count <= 32; transforms and masks are the batch's entries.
    typedef void BatchCallback(void* userData, unsigned jobIndex, const TransformAccessReadOnly* transforms,
                               const uint64_t* changedMasks, unsigned count);
    typedef void FinishCallback(void* userData);

    // Created and destroyed by the runtime start-up and clean-up.
    static TransformChangeDispatch* gTransformChangeDispatch;
    static void InitializeClass(void*);
    static void CleanupClass(void*);

    TransformChangeDispatch();

    TransformChangeSystemHandle RegisterSystem(uint32_t interests);
    // Every transform whose game object carries a component of the type (or
    // of a non-abstract type derived from it) becomes interested.
    TransformChangeSystemHandle RegisterPermanentInterestSystem(const Vorla::Type* type, uint32_t interests);
    // Bits already stored in nodes stay; the handle becomes -1.
    void UnregisterSystem(TransformChangeSystemHandle& handle);

    uint64_t GetChangeMaskForInterest(uint32_t interests) const;
    void SetSystemInterested(TransformAccess access, TransformChangeSystemHandle handle, bool interested);
    bool GetSystemInterested(TransformAccessReadOnly access, TransformChangeSystemHandle handle) const;

    void AddPermanentInterests(TransformAccess access, const Vorla::Type* type);
    void RemovePermanentInterests(TransformAccess access, const Vorla::Type* type);
    void RecalculatePermanentInterests(TransformAccess access);

    void QueueTransformChangeIfHasChanged(TransformHierarchy& hierarchy);
    void QueueTransformChangeIfHasChanged(TransformAccess access) { QueueTransformChangeIfHasChanged(*access.hierarchy); }
    // Takes the hierarchy out of the queue (the last entry moves into its slot).
    void RemoveFromQueue(TransformHierarchy& hierarchy);

    // Collects and clears the system's bits; the order across jobs is not defined.
    size_t GetAndClearChangedTransforms(TransformChangeSystemHandle handle, dynamic_array<TransformAccessReadOnly>& out,
                                        const profiling::Marker* marker = nullptr);
    size_t GetAndClearChangedTransformsForMultipleSystems(uint64_t systems, dynamic_array<TransformAccessReadOnly>& out,
                                                          dynamic_array<uint64_t>& outMasks,
                                                          const profiling::Marker* marker = nullptr);
    bool CheckAndClearChangedForMultipleSystems(uint64_t systems, const profiling::Marker* marker = nullptr);
    void GetAndClearChangedAsBatchedJobs_Internal(uint64_t systems, BatchCallback* batch, void* userData,
                                                  FinishCallback* finish, const profiling::Marker* marker);

    uint64_t GetCloneChangeSystemInterestsMask() const { return m_PermanentInterestSystems; }
    uint64_t GetCloneChangeSystemChangesMask() const { return m_NonQueuingSystems; }
    uint64_t GetCloneHierarchyChangeSystemInterestsMask() const;

    void SetNonQueuingSystems(uint64_t systems) { m_NonQueuingSystems = systems; }
    uint64_t GetNonQueuingSystems() const { return m_NonQueuingSystems; }
    uint64_t GetRegisteredSystems() const { return m_RegisteredSystems; }
    uint64_t GetPermanentInterestSystems() const { return m_PermanentInterestSystems; }
    uint64_t GetCombinedChangedSystems() const { return m_CombinedChangedSystems; }
    const dynamic_array<TransformHierarchy*>& GetChangedHierarchies() const { return m_ChangedHierarchies; }
    // The permanent interests of a runtime type index (0 when none).
    uint64_t GetPermanentInterests(uint32_t typeIndex) const;

    // Runs the collection's ranges one after another on the calling thread
    // even when a job queue exists (comparisons and measurements).
    void SetCollectOnCallingThread(bool inlineCollection) { m_CollectOnCallingThread = inlineCollection; }

private:
    void RefreshGlobalSystems(TransformHierarchy& hierarchy) const;

    uint64_t m_CombinedChangedSystems;
    dynamic_array<TransformHierarchy*> m_ChangedHierarchies;
    uint64_t m_InterestSystems[kInterestKindCount];
    uint64_t m_RegisteredSystems;
    uint64_t m_PermanentInterestSystems;
    core::hash_map<uint32_t, uint64_t> m_PermanentInterests;
    uint64_t m_NonQueuingSystems;
    bool m_CollectOnCallingThread;
};
