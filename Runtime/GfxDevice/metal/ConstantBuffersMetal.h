#pragma once
// The Metal device's constant buffers: the buffers a program pair uses are
// laid out one after another (64-byte aligned) in a block of the frame's
// scratch storage, one block per kind. A block the encoder has seen is never
// written again: a change copies it to a fresh place first. Thread that owns
// the real device.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include <cstdint>

namespace mtl
{
class MTLComputeCommandEncoder;
class MTLRenderCommandEncoder;
}

enum MetalCbType
{
    kMetalCbNormal = 0,
    kMetalCbInstancing = 1,
    // The draw-call-info and stereo-eye-index buffers, bound per draw.
    kMetalCbPerDraw = 2,
    kMetalCbTypeCount = 3,
};

// Where the bytes of each block were, for a caller that overwrites
// constants and puts them back afterwards.
struct ConstantBufferContentMetal
{
    const uint8_t* data[kMetalCbTypeCount] = {};
    uint32_t size[kMetalCbTypeCount] = {};
};

class ConstantBuffersMetal
{
public:
    enum BlockState
    {
        kBlockInactive = 0,
        kBlockNeedsLayout = 1,
        kBlockDirty = 2,
        kBlockBound = 3,
        kBlockBoundStale = 4,
    };

    struct ScratchBlock
    {
        MetalScratchBufferArea area;
        int32_t blockOffset = 0;
        int32_t blockSize = 0;
        int32_t syncedEnd = 0;
        int32_t state = kBlockInactive;
    };

    struct BindingInfo
    {
        CbKey key;
        MetalCbType type;
        uint32_t size;
        uint32_t offset;
        // -1: not bound in that stage.
        int32_t bindIndex[kShaderTypeCount];
    };

    // Reserves from the device's scratch buffer, which outlives this.
    explicit ConstantBuffersMetal(MetalScratchBuffer& scratch);

    // Frame start: a fresh normal block and no bindings.
    void Reset();
    void ClearBindings();
    // Key: size in the high 32 bits, name index in the low ones.
    void RegisterConstantBuffer(CbKey key, uint32_t size, bool instancing, ShaderType stage, int bindIndex);
    int FindCbIndex(CbKey key) const;
    void OverrideConstantBufferSize(CbKey key, uint32_t size);
    // 1 when bytes were written; 0 when the block is inactive, could not be
    // reserved, or (bound, 64 bytes at most) already holds the bytes.
    int WriteConstant(int binding, uint32_t byteOffset, const void* source, uint32_t length);
    // Vertex and fragment bind indices go to the render encoder; the others
    // (compute, registered as stage 0) to the compute encoder. Either may be
    // null when that kind of work is not being encoded.
    void BindBuffers(mtl::MTLRenderCommandEncoder* encoder, mtl::MTLComputeCommandEncoder* computeEncoder = nullptr);
    void BindPerDrawBuffer(mtl::MTLRenderCommandEncoder* encoder);
    // A new encoder has none of the blocks bound.
    void OnBufferStatesInvalidated();
    // Before a commit: the next layout takes a new area.
    void ResetScratchArea();
    void SyncScratchArea();
    void RecordBufferContent(ConstantBufferContentMetal& content) const;
    void RestoreBufferContent(const ConstantBufferContentMetal& content);
    void Clear();

    const ScratchBlock& GetBlock(MetalCbType type) const { return m_Blocks[type]; }
    const dynamic_array<BindingInfo>& GetBindings() const { return m_Bindings; }
    // CPU address of a binding's bytes in its block; null before layout.
    uint8_t* GetBindingData(int binding);

private:
    void AllocateScratchBlock(MetalCbType type);
    void EnsureBlockAllocated(ScratchBlock& block);
    uint8_t* BlockStart(const ScratchBlock& block) const;
    void BindOne(mtl::MTLRenderCommandEncoder* encoder, mtl::MTLComputeCommandEncoder* computeEncoder,
        const BindingInfo& binding);

    MetalScratchBuffer& m_Scratch;
    ScratchBlock m_Blocks[kMetalCbTypeCount];
    dynamic_array<BindingInfo> m_Bindings{kMemGfxDevice};
    int m_DrawCallInfoIndex = -1;
    int m_StereoGlobalsIndex = -1;
    int m_StereoEyeIndexIndex = -1;
};
