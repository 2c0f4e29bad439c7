/*
 * Packs a kernel's source and threadgroup size into one blob, splits such a blob again, and caches
 * compute pipeline states by kernel function. Packing and splitting mirror each other, so a change
 * to the layout has to be made in both. Each cache entry owns a reference to its function and one
 * to its state, taken on insertion and released when the entry goes.
 */
#include "Runtime/GfxDevice/metal/ComputeMetal.h"

#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLRenderPipeline.h"

#include <cstring>

namespace metal
{
namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}
} // namespace

ComputeBlobParts SplitComputeProgramBlob(const uint8_t* blob, size_t size)
{
    ComputeBlobParts parts;
    if (blob == nullptr || size < kComputeBlobTrailerSize)
        return parts;
    // A blob of 100 bytes gives 88 bytes of source and size words at 88, 92 and 96. The source
    // points into the blob, has no terminating null and lives only as long as the blob.
    parts.sourceLength = size - kComputeBlobTrailerSize;
    parts.source = reinterpret_cast<const char*>(blob);
    const uint8_t* trailer = blob + parts.sourceLength;
    for (int i = 0; i < 3; ++i)
        parts.threadGroupSize[i] = ReadU32(trailer + 4 * i);
    parts.valid = true;
    return parts;
}

dynamic_array<uint8_t> MakeComputeProgramBlob(const char* source, size_t length, uint32_t x, uint32_t y, uint32_t z)
{
    dynamic_array<uint8_t> blob(kMemGfxDevice);
    blob.resize_uninitialized(length + kComputeBlobTrailerSize);
    if (length != 0)
        std::memcpy(blob.data(), source, length);
    WriteU32(blob.data() + length, x);
    WriteU32(blob.data() + length + 4, y);
    WriteU32(blob.data() + length + 8, z);
    return blob;
}

bool ComputePipelineCache::Find(mtl::MTLFunction* function, mtl::MTLComputePipelineState** state) const
{
    const auto it = m_Entries.find(function);
    if (it == m_Entries.end())
        return false;
    *state = it->second;
    return true;
}

void ComputePipelineCache::Insert(mtl::MTLFunction* function, mtl::MTLComputePipelineState* state)
{
    // A function already cached keeps its first state, so no reference is taken twice.
    if (function == nullptr || m_Entries.count(function) != 0)
        return;
    m_Entries[mtl::Retain(function)] = mtl::Retain(state);
}

void ComputePipelineCache::RemoveState(const mtl::MTLComputePipelineState* state)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->second != state)
        {
            ++it;
            continue;
        }
        mtl::Release(it->second);
        // The key is read through the iterator, so it is released before erase invalidates it.
        mtl::Release(it->first);
        it = m_Entries.erase(it);
    }
}

void ComputePipelineCache::Clear()
{
    for (auto& entry : m_Entries)
    {
        mtl::Release(entry.second);
        mtl::Release(entry.first);
    }
    m_Entries.clear();
}
} // namespace metal
