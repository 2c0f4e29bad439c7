#pragma once
// The fixed block of common type and field names. Serialized type trees refer
// to these strings by their offset in the block, so the order and the exact
// text of the strings are part of the file format.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>

// Each string followed by a NUL, the whole block by one more NUL.
extern const char kCommonStringBuffer[];
constexpr size_t kCommonStringBufferSize = 1094;
constexpr size_t kCommonStringCount = 104;

inline const char* CommonStringBufferBegin() { return kCommonStringBuffer; }
inline const char* CommonStringBufferEnd() { return kCommonStringBuffer + kCommonStringBufferSize; }
inline bool IsCommonString(const char* text)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(text);
    return p >= reinterpret_cast<uintptr_t>(CommonStringBufferBegin()) && p < reinterpret_cast<uintptr_t>(CommonStringBufferEnd());
}
// The empty common string: the block's final NUL.
inline const char* CommonStringEmpty() { return kCommonStringBuffer + kCommonStringBufferSize - 1; }

// Finds the block's copy of a text by its FNV-1a hash. Read-only after
// construction, so any thread may search it.
class CommonStringTable
{
public:
    static constexpr int kBucketCount = 20;

    explicit CommonStringTable(MemLabelId label);

    // The block's copy of text, or null. A pointer into the block is returned as is.
    const char* FindCommonString(const char* text) const;

    // Create and destroy the global table; run by the ordered start-up at order -1.
    static void StaticInitialize(void* userData = nullptr);
    static void StaticCleanup(void* userData = nullptr);

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    MemLabelId m_label;
    dynamic_array<Entry> m_buckets[kBucketCount];
};

uint32_t CommonStringHash(const char* text);

// The global table (label "String"); null before the start-up at order -1 and after clean-up.
extern CommonStringTable* gCommonStringTable;
inline CommonStringTable* GetCommonStringTable() { return gCommonStringTable; }
