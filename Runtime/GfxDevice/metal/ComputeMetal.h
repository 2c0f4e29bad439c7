#pragma once
// Compute programs of the Metal device: the blob a compute shader stores
// (kernel source, then the threadgroup size), the program record, and the
// cache of compute-pipeline states by kernel function.

#include "Runtime/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace mtl
{
class MTLComputePipelineState;
class MTLFunction;
} // namespace mtl

namespace metal
{
// The kernel's entry in a compute program's source.
constexpr const char* kComputeEntryName = "computeMain";
// Threadgroup size x, y, z: three little-endian u32 after the source.
constexpr size_t kComputeBlobTrailerSize = 12;

struct ComputeBlobParts
{
    const char* source = nullptr;
    size_t sourceLength = 0;
    uint32_t threadGroupSize[3] = {0, 0, 0};
    // False for a blob too short to hold the trailer: nothing to compile.
    bool valid = false;
};

// Blobs are outside input: the source never reaches past the trailer.
ComputeBlobParts SplitComputeProgramBlob(const uint8_t* blob, size_t size);
// The blob of a source and its threadgroup size.
dynamic_array<uint8_t> MakeComputeProgramBlob(const char* source, size_t length, uint32_t x, uint32_t y, uint32_t z);

// What CreateComputeProgram's handle points at.
struct ComputeProgramMetal
{
    mtl::MTLComputePipelineState* state = nullptr; // retained
    uint32_t threadGroupSize[3] = {1, 1, 1};
};

// Compute-pipeline states by kernel function; keys and states retained,
// nil results cached too.
class ComputePipelineCache
{
public:
    ComputePipelineCache() = default;
    ~ComputePipelineCache() { Clear(); }
    ComputePipelineCache(const ComputePipelineCache&) = delete;
    ComputePipelineCache& operator=(const ComputePipelineCache&) = delete;

    // Found: true, with the cached state (possibly null) in *state.
    bool Find(mtl::MTLFunction* function, mtl::MTLComputePipelineState** state) const;
    void Insert(mtl::MTLFunction* function, mtl::MTLComputePipelineState* state);
    // Drops every entry whose state is this one.
    void RemoveState(const mtl::MTLComputePipelineState* state);
    void Clear();
    size_t Size() const { return m_Entries.size(); }

private:
    std::map<mtl::MTLFunction*, mtl::MTLComputePipelineState*> m_Entries;
};
} // namespace metal
