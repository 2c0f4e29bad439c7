#pragma once
// A clip's curves in their three stored forms and the sampling of all of them
// into one output; curves are numbered streamed first, then dense, then constant.

#include "Runtime/jorvel/animation/DenseClip.h"
#include "Runtime/jorvel/animation/StreamedClip.h"

namespace jorvel
{
namespace animation
{
struct ConstantClip
{
    uint32_t m_CurveCount = 0;
    OffsetPtr<float> m_Data;
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
};

// Each playable owns one; the clip itself stays shared and read-only.
struct ClipMemory
{
    StreamedClipMemory m_StreamedClipCache;
    uint32_t m_ConstantClipValueCount = 0;
};

struct ClipInput
{
    float m_Time = 0.0f;
};

struct ClipOutput
{
    uint32_t m_Count = 0;
    OffsetPtr<float> m_Values;
};

uint32_t GetClipCurveCount(const Clip& clip);

// Null when the allocator gives nothing.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
// The same constant count and a fresh cursor; the cache is not copied.
ClipMemory* CloneClipMemory(const ClipMemory& memory, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);

// One zeroed float per curve; null when the allocator gives nothing.
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Writes only inside the output, each part at its place (streamed, dense,
// constant): a part that would not fit is left out, constants cut to the room.
void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output);
} // namespace animation
} // namespace jorvel
