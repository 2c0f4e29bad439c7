#pragma once
// Small recyclable IDs: bits 0-23 a slot index, bits 24-31 the slot's
// version. Not locked: the owner serialises access.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

typedef uint32_t UniqueSmallID;

enum : uint32_t
{
    kUniqueSmallIDIndexMask = 0x00FFFFFF,
    kUniqueSmallIDVersionShift = 24,
};

class UniqueIDGenerator
{
public:
    explicit UniqueIDGenerator(MemLabelId label);

    UniqueSmallID CreateID();
    uint32_t CreatePureIndex() { return CreateID() & kUniqueSmallIDIndexMask; }
    // Freed slots are reused last-freed first.
    void DestroyID(UniqueSmallID id) { DestroyPureIndex(id & kUniqueSmallIDIndexMask); }
    void DestroyPureIndex(uint32_t index);
    void DestroyAllIndices();
    bool Exists(UniqueSmallID id) const;
    void Cleanup();

private:
    // A slot in use holds its ID; a free slot holds the next free index in
    // bits 0-23 and keeps its version. Slot 0 is a sentinel never handed out.
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead;
};
