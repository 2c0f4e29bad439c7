#pragma once
// The counted records the procedural worker and the main thread share: a
// byte block (a linked graph), and one linked graph with its kit handle,
// shared by the material records of one packed batch. Counts change
// atomically; the holder that brings a count to 0 frees the record.

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct SubstanceHandle_;

struct SharedBinaryData
{
    MemLabelId label;
    std::atomic<int32_t> count;
    uint8_t* bytes;

    // Count 1, a 32-byte aligned copy of the bytes; null when it cannot be allocated.
    static SharedBinaryData* Create(const uint8_t* bytes, size_t size);
    void Retain() { count.fetch_add(1); }
    void Release();
};

struct SubstanceData
{
    SharedBinaryData* linkedGraph = nullptr;
    SubstanceHandle_* handle = nullptr;
    std::atomic<int32_t> count{1};
    std::atomic<int32_t> firstGenerationsPending{0};
    int32_t activeBudgetLevel = 0;
    int32_t idleBudgetLevel = 4;

    // Count 1; null when it cannot be allocated.
    static SubstanceData* Create();
    void SetSubstanceData(SharedBinaryData* graph);
    void Retain() { count.fetch_add(1); }
    // At 0: leaves the system's image-input map and budget, releases the handle and the graph.
    void Release();
};
