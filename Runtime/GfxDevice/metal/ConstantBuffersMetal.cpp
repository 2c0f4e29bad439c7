/*
 * Lays out constant buffers in blocks of scratch memory, one block per type, and binds them to the
 * encoders. Registering a buffer marks its block as needing a layout; the first write or bind
 * gives every buffer of that type its offset and makes the block dirty; binding makes it bound. A
 * write to a bound block first copies the whole block to a fresh place, because the GPU may still
 * read the old bytes. Buffers must therefore be registered before they are written, as a new
 * layout carries no contents over.
 */
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"

#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Platform/Metal/MTLCommandEncoder.h"

#include <cstring>

namespace
{
const uint32_t kBlockReserveStep = 262144;
const uint32_t kBlockAlignment = 64;
// Writes this short are compared first: an equal write costs no copy.
const uint32_t kCompareLimit = 64;

// Rounds up to a multiple of step: 70 with step 64 gives 133 / 64 * 64 = 128, while 64 stays 64
// and 0 stays 0.
uint32_t RoundUp(uint32_t value, uint32_t step)
{
    return (value + step - 1) / step * step;
}
} // namespace

ConstantBuffersMetal::ConstantBuffersMetal(MetalScratchBuffer& scratch)
    : m_Scratch(scratch)
{
}

void ConstantBuffersMetal::Reset()
{
    ScratchBlock& normal = m_Blocks[kMetalCbNormal];
    m_Scratch.Reserve(kBlockReserveStep, &normal.area, kBlockAlignment);
    normal.blockOffset = 0;
    normal.blockSize = 0;
    normal.syncedEnd = 0;
    for (int type = kMetalCbInstancing; type < kMetalCbTypeCount; ++type)
    {
        // These blocks keep their area and step past the last block used: offset 256 with size 128
        // becomes offset 384 with size 0. Bytes already handed to the GPU stay untouched.
        m_Blocks[type].blockOffset += m_Blocks[type].blockSize;
        m_Blocks[type].blockSize = 0;
    }
    ClearBindings();
}

void ConstantBuffersMetal::ClearBindings()
{
    m_Bindings.clear_dealloc_none();
    // An inactive block refuses writes until a buffer of its type is registered again. The scratch
    // areas are kept.
    for (ScratchBlock& block : m_Blocks)
        block.state = kBlockInactive;
    m_DrawCallInfoIndex = -1;
    m_StereoGlobalsIndex = -1;
    m_StereoEyeIndexIndex = -1;
}

// A buffer used by several stages is registered once per stage under the same key: later calls
// only add the stage's slot, so all stages read the same storage.
void ConstantBuffersMetal::RegisterConstantBuffer(CbKey key, uint32_t size, bool instancing, ShaderType stage, int bindIndex)
{
    const int existing = FindCbIndex(key);
    if (existing >= 0)
    {
        m_Bindings[existing].bindIndex[stage] = bindIndex;
        return;
    }

    MetalCbType type = kMetalCbNormal;
    if (instancing)
        type = kMetalCbInstancing;
    else if (key == DrawCallInfoConstantBuffer::kCbKey || key == StereoEyeIndexConstantBuffer::kCbKey)
        type = kMetalCbPerDraw;

    // Taken before push_back, so it is the position the new binding will get. The three remembered
    // indices hold until the bindings are cleared.
    const int index = (int)m_Bindings.size();
    if (key == DrawCallInfoConstantBuffer::kCbKey)
        m_DrawCallInfoIndex = index;
    else if (key == StereoEyeIndexConstantBuffer::kCbKey)
        m_StereoEyeIndexIndex = index;
    else if (key == StereoGlobalsConstantBuffer::kCbKey)
        m_StereoGlobalsIndex = index;

    BindingInfo binding;
    binding.key = key;
    binding.type = type;
    binding.size = size;
    binding.offset = 0;
    for (int32_t& slot : binding.bindIndex)
        slot = -1;
    binding.bindIndex[stage] = bindIndex;
    m_Bindings.push_back(binding);
    // One new buffer changes the size of the block, so the whole type is laid out again.
    m_Blocks[type].state = kBlockNeedsLayout;
}

int ConstantBuffersMetal::FindCbIndex(CbKey key) const
{
    for (size_t i = 0; i < m_Bindings.size(); ++i)
        if (m_Bindings[i].key == key)
            return (int)i;
    return -1;
}

void ConstantBuffersMetal::OverrideConstantBufferSize(CbKey key, uint32_t size)
{
    const int index = FindCbIndex(key);
    if (index < 0)
        return;
    BindingInfo& binding = m_Bindings[index];
    binding.size = size;
    // The size is the upper half of the key: size 256 turns 0x0000008000000007 into
    // 0x0000010000000007. From here on the buffer is found only under the new key.
    binding.key = ((CbKey)size << 32) | (binding.key & 0xFFFFFFFFull);
    m_Blocks[binding.type].state = kBlockNeedsLayout;
}

uint8_t* ConstantBuffersMetal::BlockStart(const ScratchBlock& block) const
{
    if (block.area.contents == nullptr)
        return nullptr;
    return block.area.contents + block.area.offset + block.blockOffset;
}

void ConstantBuffersMetal::EnsureBlockAllocated(ScratchBlock& block)
{
    // The area is kept while the block still fits: in 262144 bytes a block of 256 at offset 262016
    // would end at 262272, so a new area is reserved and the block starts at 0.
    if (block.area.contents != nullptr && block.area.size >= (uint32_t)(block.blockOffset + block.blockSize))
        return;
    m_Scratch.Reserve(RoundUp((uint32_t)block.blockSize, kBlockReserveStep), &block.area, kBlockAlignment);
    block.blockOffset = 0;
    block.syncedEnd = 0;
}

void ConstantBuffersMetal::AllocateScratchBlock(MetalCbType type)
{
    ScratchBlock& block = m_Blocks[type];
    // Moves on by the old size before the new one is worked out, so the former block is not
    // overwritten.
    block.blockOffset += block.blockSize;
    block.blockSize = 0;
    uint32_t offset = 0;
    for (BindingInfo& binding : m_Bindings)
    {
        if (binding.type != type)
            continue;
        // Each buffer starts on a 64-byte boundary: sizes 80 and 16 get offsets 0 and 128, and the
        // block takes 192 bytes.
        binding.offset = offset;
        offset += RoundUp(binding.size, kBlockAlignment);
    }
    block.blockSize = (int32_t)offset;
    EnsureBlockAllocated(block);
    block.state = kBlockDirty;
}

// The pointer goes out of date as soon as the block is laid out again or copied on by a write, so
// it should not be kept.
uint8_t* ConstantBuffersMetal::GetBindingData(int binding)
{
    if (binding < 0 || (size_t)binding >= m_Bindings.size())
        return nullptr;
    uint8_t* start = BlockStart(m_Blocks[m_Bindings[binding].type]);
    return start ? start + m_Bindings[binding].offset : nullptr;
}

// Returns 1 when bytes were written and 0 when nothing changed or there is no storage. The caller
// keeps byteOffset + length within the buffer's size.
int ConstantBuffersMetal::WriteConstant(int binding, uint32_t byteOffset, const void* source, uint32_t length)
{
    if (binding < 0 || (size_t)binding >= m_Bindings.size())
        return 0;
    const BindingInfo& info = m_Bindings[binding];
    ScratchBlock& block = m_Blocks[info.type];
    if (block.state == kBlockInactive)
        return 0;
    if (block.state == kBlockNeedsLayout)
        AllocateScratchBlock(info.type);
    if (BlockStart(block) == nullptr)
        return 0;

    uint8_t* target = BlockStart(block) + info.offset + byteOffset;
    if (block.state == kBlockBound || block.state == kBlockBoundStale)
    {
        if (length <= kCompareLimit && memcmp(target, source, length) == 0)
            return 0;
        // The encoder may still read the bound bytes: copy the block on.
        const uint8_t* old = BlockStart(block);
        // The whole block moves, not just this buffer, since the others share it and their values
        // must come along. The block is dirty afterwards, so further writes before the next bind
        // go straight in without another copy.
        block.blockOffset += block.blockSize;
        EnsureBlockAllocated(block);
        if (BlockStart(block) == nullptr)
            return 0;
        memcpy(BlockStart(block), old, (size_t)block.blockSize);
        block.state = kBlockDirty;
        target = BlockStart(block) + info.offset + byteOffset;
    }

    // Fixed lengths let the compiler turn the commonest small copies into a single store.
    if (length == 8)
        memcpy(target, source, 8);
    else if (length == 4)
        memcpy(target, source, 4);
    else
        memcpy(target, source, length);
    return 1;
}

void ConstantBuffersMetal::BindOne(mtl::MTLRenderCommandEncoder* encoder, mtl::MTLComputeCommandEncoder* computeEncoder,
    const BindingInfo& binding)
{
    const ScratchBlock& block = m_Blocks[binding.type];
    if (block.area.buffer.get() == nullptr)
        return;
    // Three parts add up: the area within the scratch buffer, the block within the area, and the
    // buffer within the block.
    const uint64_t offset = (uint64_t)block.area.offset + (uint64_t)block.blockOffset + binding.offset;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const int index = binding.bindIndex[stage];
        if (index < 0)
            continue;
        // Stages without a function of their own on a render encoder (compute
        // among them) take the compute encoder's buffer table.
        if (stage == kShaderVertex)
        {
            if (encoder != nullptr)
                encoder->setVertexBuffer(block.area.buffer.get(), offset, (uint64_t)index);
        }
        else if (stage == kShaderFragment)
        {
            if (encoder != nullptr)
                encoder->setFragmentBuffer(block.area.buffer.get(), offset, (uint64_t)index);
        }
        else if (computeEncoder != nullptr)
            computeEncoder->setBuffer(block.area.buffer.get(), offset, (uint64_t)index);
    }
}

void ConstantBuffersMetal::BindBuffers(
    mtl::MTLRenderCommandEncoder* encoder, mtl::MTLComputeCommandEncoder* computeEncoder)
{
    // A registered buffer nothing wrote still gets its place in the block:
    // binding it unlaid would leave later writes aimed at no storage.
    for (int type = kMetalCbNormal; type <= kMetalCbInstancing; ++type)
        if (m_Blocks[type].state == kBlockNeedsLayout)
            AllocateScratchBlock((MetalCbType)type);
    for (const BindingInfo& binding : m_Bindings)
    {
        // Bound blocks are skipped, as the encoder still has their buffers at the right offsets.
        const int state = m_Blocks[binding.type].state;
        if (state == kBlockDirty || state == kBlockBoundStale)
            BindOne(encoder, computeEncoder, binding);
    }
    // Done after the loop because several bindings share a block: marking it bound at the first
    // would skip the rest.
    for (int type = kMetalCbNormal; type <= kMetalCbInstancing; ++type)
        if (m_Blocks[type].state != kBlockInactive)
            m_Blocks[type].state = kBlockBound;
}

// Kept apart from BindBuffers so that per-draw values can change between draws without a pass over
// all bindings. It does nothing unless the block changed or the encoder lost its bindings.
void ConstantBuffersMetal::BindPerDrawBuffer(mtl::MTLRenderCommandEncoder* encoder)
{
    ScratchBlock& block = m_Blocks[kMetalCbPerDraw];
    if (block.state == kBlockInactive || block.state == kBlockBound)
        return;
    if (block.state == kBlockNeedsLayout)
        AllocateScratchBlock(kMetalCbPerDraw);
    if (m_DrawCallInfoIndex >= 0)
        BindOne(encoder, nullptr, m_Bindings[m_DrawCallInfoIndex]);
    if (m_StereoEyeIndexIndex >= 0)
        BindOne(encoder, nullptr, m_Bindings[m_StereoEyeIndexIndex]);
    block.state = kBlockBound;
}

// Stale is kept apart from dirty: the buffers must be set again, yet the GPU may still read the
// bytes, so a write still copies the block. Dirty blocks need no change, as they will be bound
// anyway.
void ConstantBuffersMetal::OnBufferStatesInvalidated()
{
    for (ScratchBlock& block : m_Blocks)
        if (block.state == kBlockBound)
            block.state = kBlockBoundStale;
}

void ConstantBuffersMetal::ResetScratchArea()
{
    // A size of 0 makes the next EnsureBlockAllocated for a block with contents reserve a new
    // area. The pointer stays, so the current bytes can still be read and copied from.
    for (ScratchBlock& block : m_Blocks)
        block.area.size = 0;
}

void ConstantBuffersMetal::SyncScratchArea()
{
    for (ScratchBlock& block : m_Blocks)
        if (block.area.buffer.get() != nullptr && block.area.size != 0)
            block.syncedEnd = block.blockOffset + block.blockSize;
}

void ConstantBuffersMetal::RecordBufferContent(ConstantBufferContentMetal& content) const
{
    for (int type = 0; type < kMetalCbTypeCount; ++type)
    {
        const ScratchBlock& block = m_Blocks[type];
        // A block without a layout has no contents of its own yet, so it is recorded as null with
        // size 0.
        const bool written = block.state == kBlockDirty || block.state == kBlockBound || block.state == kBlockBoundStale;
        content.data[type] = written ? BlockStart(block) : nullptr;
        content.size[type] = written && content.data[type] ? (uint32_t)block.blockSize : 0;
    }
}

void ConstantBuffersMetal::RestoreBufferContent(const ConstantBufferContentMetal& content)
{
    for (int type = 0; type < kMetalCbTypeCount; ++type)
    {
        ScratchBlock& block = m_Blocks[type];
        if (block.state == kBlockNeedsLayout)
            AllocateScratchBlock((MetalCbType)type);
        uint8_t* start = BlockStart(block);
        // A different size means another set of buffers, whose offsets would not match the
        // recorded bytes. An equal address means the block never moved, so there is nothing to
        // copy.
        if (content.data[type] != nullptr && start != nullptr && content.size[type] == (uint32_t)block.blockSize &&
            start != content.data[type])
            memcpy(start, content.data[type], content.size[type]);
    }
}

// Unlike ClearBindings this also lets go of the scratch areas, so the next layout has to reserve
// new ones.
void ConstantBuffersMetal::Clear()
{
    for (ScratchBlock& block : m_Blocks)
        block = ScratchBlock();
    m_Bindings.clear();
    m_DrawCallInfoIndex = -1;
    m_StereoGlobalsIndex = -1;
    m_StereoEyeIndexIndex = -1;
}
