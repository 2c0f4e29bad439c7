#pragma once
// Streamed curves: piecewise cubic keys sorted by time, read forward through a
// cursor so that playing forward reads only the keys that became due.

#include "Runtime/Math/Simd/float4.h"
#include "Runtime/Serialize/OffsetPtr.h"

#include <cstdint>

namespace jorvel
{
namespace memory { class Allocator; }

namespace animation
{
// The key stream is a sequence of frames: time (float), key count (u32), then
// per key its curve index (u32) and the coefficients a, b, c, d (floats).
// m_Size counts the stream's 32-bit words.
struct StreamedClip
{
    uint32_t m_Size = 0;
    OffsetPtr<uint32_t> m_Data;
    uint32_t m_CurveCount = 0;
};

// The cache of one curve's current key, kept four curves to a block (lane
// c % 4 of block c / 4) so that the curves evaluate four at a time.
struct StreamedCacheBlock
{
    math::float4 m_Time;
    math::float4 m_Coeff[4];
};

struct StreamedClipMemory
{
    OffsetPtr<StreamedCacheBlock> m_Cache;
    uint32_t m_CurveCount = 0;
    float m_Time;
    uint32_t m_ReadByteOffset = 0;
};

// A zeroed cache for the clip's curves, the last time minus infinity and the
// cursor at the start of the stream.
void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& allocator);
void CloneStreamedClipMemory(const StreamedClipMemory& source, StreamedClipMemory& destination, memory::Allocator& allocator);
void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator);

// Brings the cache to time; a time before the last one restarts the cursor.
// The cursor never passes the stream's size, and keys of curves beyond the
// clip's curve count are ignored, so a damaged stream reads nothing outside it.
void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time);
// Seeks, then writes one value per curve (those both the clip and the memory
// have) to output.
void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* output);
} // namespace animation
} // namespace jorvel
