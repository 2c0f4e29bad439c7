/*
 * Tells registered systems about structural changes by collecting the affected nodes of one
 * hierarchy and passing each matching callback a filtered array of them. A system is reached only
 * if its slot's interest shares a bit with the kind and the node carries the bit of that slot. The
 * two public dispatch calls differ just in how they gather nodes, along the parent indices or
 * along the chain. The gathered list is complete before the first callback runs.
 */
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include "Runtime/Logging/LogAssert.h"

TransformHierarchyChangeDispatch* gTransformHierarchyChangeDispatch = nullptr;

void TransformHierarchyChangeDispatch::InitializeClass()
{
    if (gTransformHierarchyChangeDispatch == nullptr)
        gTransformHierarchyChangeDispatch = VORLA_NEW(TransformHierarchyChangeDispatch, kMemTransform)();
}

void TransformHierarchyChangeDispatch::CleanupClass()
{
    VORLA_DELETE(gTransformHierarchyChangeDispatch, kMemTransform);
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch() : m_UsedSlots(0), m_Slots{}
{
}

TransformHierarchyChangeSystemHandle TransformHierarchyChangeDispatch::RegisterSystem(uint32_t interest,
                                                                                      Callback* callback)
{
    // An interest of zero marks a slot as free, so a system has to register with a nonzero one.
    // The lowest free slot is taken and its index becomes the handle.
    for (int slot = 0; slot < kMaxSystems; ++slot)
    {
        if (m_Slots[slot].interest != 0)
            continue;
        m_Slots[slot] = Slot{interest, callback};
        m_UsedSlots |= 1u << slot;
        return slot;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(TransformHierarchyChangeSystemHandle& handle)
{
    // A handle of -1 from a failed registration is accepted here, and resetting the handle below
    // makes a second call do nothing.
    if (handle < 0)
        return;
    m_UsedSlots &= ~(1u << handle);
    m_Slots[handle] = Slot{0, nullptr};
    handle = -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformAccess access,
                                                           TransformHierarchyChangeSystemHandle handle, bool interested)
{
    if (handle < 0)
        return;
    // The bit number is the handle: handle 3 sets or clears the value 8 in the node's word.
    uint32_t& bits = access.hierarchy->hierarchyInterests[access.index];
    if (interested)
        bits |= 1u << handle;
    else
        bits &= ~(1u << handle);
}

bool TransformHierarchyChangeDispatch::GetSystemInterested(TransformAccessReadOnly access,
                                                           TransformHierarchyChangeSystemHandle handle) const
{
    return handle >= 0 && (access.hierarchy->hierarchyInterests[access.index] & (1u << handle)) != 0;
}

void TransformHierarchyChangeDispatch::Dispatch(TransformHierarchy& h, const int32_t* nodes, uint32_t nodeCount,
                                                uint32_t kind)
{
    // 16-byte entries; the stack holds the common case.
    TransformAccess stackBuffer[kStackTransformCount];
    TransformAccess* buffer = stackBuffer;
    if (nodeCount > kStackTransformCount)
        buffer = static_cast<TransformAccess*>(VORLA_MALLOC(kMemTempAlloc, sizeof(TransformAccess) * nodeCount));
    for (int slot = 0; slot < kMaxSystems; ++slot)
    {
        // The slot is copied, so the interest tested and the callback called belong together even
        // if a callback changes the slots.
        const Slot s = m_Slots[slot];
        if ((s.interest & kind) == 0 || s.callback == nullptr)
            continue;
        // The buffer is refilled from the start for each system and keeps the order of the node
        // list; a system with no interested node gets no call.
        uint32_t count = 0;
        for (uint32_t i = 0; i < nodeCount; ++i)
        {
            if ((h.hierarchyInterests[nodes[i]] & (1u << slot)) != 0)
                buffer[count++] = TransformAccess{&h, static_cast<uint32_t>(nodes[i])};
        }
        if (count != 0)
            s.callback(buffer, count);
    }
    if (buffer != stackBuffer)
        VORLA_FREE(kMemTempAlloc, buffer);
}

namespace
{
// The listed nodes: on the stack for the common case, as the access buffer.
class NodeList
{
public:
    explicit NodeList(uint32_t count)
        : m_Nodes(count > TransformHierarchyChangeDispatch::kStackTransformCount
                      ? static_cast<int32_t*>(VORLA_MALLOC(kMemTempAlloc, sizeof(int32_t) * count))
                      : m_Stack)
    {
    }
    ~NodeList()
    {
        if (m_Nodes != m_Stack)
            VORLA_FREE(kMemTempAlloc, m_Nodes);
    }
    // A copy would point into the other object's stack array or free the same heap block twice.
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    int32_t* Data() { return m_Nodes; }

private:
    int32_t m_Stack[TransformHierarchyChangeDispatch::kStackTransformCount];
    int32_t* m_Nodes;
};
} // namespace

void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformAccess access, uint32_t kind)
{
    if (m_UsedSlots == 0)
        return;
    TransformHierarchy& h = *access.hierarchy;
    uint32_t count = 0;
    // The first walk only counts, so that the list can be sized; the second fills it. Node 5 under
    // 2 under root 0 gives a count of 3 and the list 5, 2, 0.
    for (int32_t i = static_cast<int32_t>(access.index); i != -1; i = h.parentIndices[i])
        ++count;
    NodeList nodes(count);
    uint32_t n = 0;
    for (int32_t i = static_cast<int32_t>(access.index); i != -1; i = h.parentIndices[i])
        nodes.Data()[n++] = i;
    Dispatch(h, nodes.Data(), count, kind);
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAllChildren(TransformAccess access, uint32_t kind)
{
    if (m_UsedSlots == 0)
        return;
    TransformHierarchy& h = *access.hierarchy;
    // The deep count includes the node itself, so a leaf has 1. The walk relies on the subtree
    // lying in one run of the chain, beginning at its top node.
    const uint32_t count = h.deepChildCount[access.index];
    NodeList nodes(count);
    int32_t i = static_cast<int32_t>(access.index);
    for (uint32_t n = 0; n < count; ++n)
    {
        nodes.Data()[n] = i;
        i = h.nextIndices[i];
    }
    Dispatch(h, nodes.Data(), count, kind);
}
