/*
 * Makes and frees a player's clip memory and output buffer, and samples a clip into that buffer.
 * EvaluateClip leaves the clip unchanged, hands the memory's streamed cache to the streamed
 * sampler and writes the three parts one after another into the output. Memory and output come
 * from the caller's allocator and go back to that same allocator through the matching Destroy
 * function.
 */
#include "Runtime/jorvel/animation/Clip.h"

#include "Runtime/jorvel/memory/Allocator.h"

#include <cstring>
#include <new>

namespace jorvel
{
namespace animation
{
uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.m_CurveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.m_CurveCount;
}

namespace
{
ClipMemory* NewClipMemory(uint32_t streamedCurves, uint32_t constantCount, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ClipMemory), alignof(ClipMemory));
    if (block == nullptr)
        return nullptr;
    ClipMemory* memory = new (block) ClipMemory;
    // CloneClipMemory has no clip at hand, so a temporary StreamedClip carrying just the curve
    // count describes the cache to make.
    StreamedClip shape;
    shape.m_CurveCount = streamedCurves;
    CreateStreamedClipMemory(shape, memory->m_StreamedClipCache, allocator);
    memory->m_ConstantClipValueCount = constantCount;
    return memory;
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    const uint32_t varying = clip.m_StreamedClip.m_CurveCount + clip.m_DenseClip.m_CurveCount;
    // Without the test the unsigned difference would wrap. With 10 streamed and 5 dense curves, a
    // total of 18 leaves 3 constants and a total of 12 leaves 0.
    return NewClipMemory(clip.m_StreamedClip.m_CurveCount, totalCurveCount > varying ? totalCurveCount - varying : 0, allocator);
}

ClipMemory* CloneClipMemory(const ClipMemory& memory, memory::Allocator& allocator)
{
    return NewClipMemory(memory.m_StreamedClipCache.m_CurveCount, memory.m_ConstantClipValueCount, allocator);
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The cache is released while the struct that holds it is still alive.
    DestroyStreamedClipMemory(memory->m_StreamedClipCache, allocator);
    memory->~ClipMemory();
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    return CreateClipOutput(GetClipCurveCount(clip), allocator);
}

ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& allocator)
{
    // The floats sit right behind the struct in one block, so a single Deallocate frees both and
    // m_Values must not be freed on its own.
    void* block = allocator.Allocate(sizeof(ClipOutput) + sizeof(float) * count, alignof(ClipOutput));
    if (block == nullptr)
        return nullptr;
    ClipOutput* output = new (block) ClipOutput;
    float* values = reinterpret_cast<float*>(output + 1);
    std::memset(values, 0, sizeof(float) * count);
    output->m_Count = count;
    output->m_Values.Set(count != 0 ? values : nullptr);
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    output->~ClipOutput();
    allocator.Deallocate(output);
}

void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output)
{
    // Each part keeps its place in the output (streamed, dense, constant)
    // even when an earlier one does not fit, so no curve lands in another's slot.
    float* values = output.m_Values.Get();
    const uint64_t room = output.m_Count;
    const uint32_t streamed = clip.m_StreamedClip.m_CurveCount;
    const uint32_t dense = clip.m_DenseClip.m_CurveCount;
    // The starts are 64-bit so that the sum of two large curve counts cannot wrap and pass the
    // room tests.
    const uint64_t denseStart = streamed;
    const uint64_t constantStart = denseStart + dense;
    if (streamed != 0 && streamed <= room)
        SampleClip(clip.m_StreamedClip, memory.m_StreamedClipCache, input.m_Time, values);
    if (dense != 0 && denseStart + dense <= room)
        SampleClip(clip.m_DenseClip, input.m_Time, values + denseStart);
    uint64_t constants = memory.m_ConstantClipValueCount;
    if (constants > clip.m_ConstantClip.m_CurveCount)
        constants = clip.m_ConstantClip.m_CurveCount;
    if (constantStart >= room)
        return;
    // With 10 streamed, 5 dense and 8 constant curves, an output of 20 leaves 5 places from 15 on,
    // so 5 constants are copied. An output of 12 takes the streamed part alone and has already
    // returned above.
    if (constants > room - constantStart)
        constants = room - constantStart;
    if (constants != 0 && !clip.m_ConstantClip.m_Data.IsNull())
        std::memcpy(values + constantStart, clip.m_ConstantClip.m_Data.Get(), sizeof(float) * constants);
}
} // namespace animation
} // namespace jorvel
