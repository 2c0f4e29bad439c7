#pragma once
// Calls registered callbacks at once when the tree structure changes
// (parents, children, node storage): up to 31 systems, each with an interest
// and a per-node bit in the hierarchy's hierarchyInterests. Main thread only.

#include "Runtime/Transform/TransformHierarchy.h"

#include <cstdint>

typedef int32_t TransformHierarchyChangeSystemHandle;

class TransformHierarchyChangeDispatch
{
public:
    enum InterestType : uint32_t
    {
        kHierarchyChangeAccess = 1,
        kHierarchyChangeChildren = 2,
        kHierarchyChangeParent = 4,
        kHierarchyChangeDestroy = 8,
    };
    enum { kMaxSystems = 31, kStackTransformCount = 124 };

    typedef void Callback(const TransformAccess* transforms, uint32_t count);

    static void InitializeClass();
    static void CleanupClass();

    TransformHierarchyChangeDispatch();

    // -1 with an error when all slots are taken.
    TransformHierarchyChangeSystemHandle RegisterSystem(uint32_t interest, Callback* callback);
    void UnregisterSystem(TransformHierarchyChangeSystemHandle& handle);

    void SetSystemInterested(TransformAccess access, TransformHierarchyChangeSystemHandle handle, bool interested);
    bool GetSystemInterested(TransformAccessReadOnly access, TransformHierarchyChangeSystemHandle handle) const;

    // The node first, then its ancestors upward.
    void DispatchSelfAndParents(TransformAccess access, uint32_t kind);
    // The node's subtree along the used chain, node first.
    void DispatchSelfAndAllChildren(TransformAccess access, uint32_t kind);

    uint32_t GetUsedSlots() const { return m_UsedSlots; }

private:
    void Dispatch(TransformHierarchy& hierarchy, const int32_t* nodes, uint32_t nodeCount, uint32_t kind);

    struct Slot
    {
        uint32_t interest;
        Callback* callback;
    };
    uint32_t m_UsedSlots;
    Slot m_Slots[kMaxSystems];
};

// Created and destroyed with the transform change dispatch.
extern TransformHierarchyChangeDispatch* gTransformHierarchyChangeDispatch;
