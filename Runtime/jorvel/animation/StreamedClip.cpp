/*
 * Keeps the current cubic key of each curve in a cache and evaluates it at a given time. Sampling
 * first seeks, which walks the frames that became due and overwrites their curves' cached keys,
 * then computes the polynomials from the cache alone. The cursor, the last time and the cache
 * belong together, so one memory serves one clip's stream; it must be created before the first
 * seek and destroyed with the allocator that made it.
 */
#include "Runtime/jorvel/animation/StreamedClip.h"

#include "Runtime/jorvel/memory/Allocator.h"

#include <cstring>
#include <limits>

namespace jorvel
{
namespace animation
{
namespace
{
constexpr uint32_t kFrameHeaderWords = 2;
constexpr uint32_t kKeyWords = 5;

size_t BlockCount(uint32_t curveCount)
{
    // Rounds up, so 5 curves take 2 blocks.
    return (size_t(curveCount) + 3) / 4;
}

float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// The stream's usable length in words: the byte cursor must stay representable.
uint32_t StreamWords(const StreamedClip& clip)
{
    if (clip.m_Data.IsNull())
        return 0;
    constexpr uint32_t kMaxWords = std::numeric_limits<uint32_t>::max() / 4;
    // The cap of 0x3FFFFFFF words puts the largest byte offset at 0xFFFFFFFC, which still fits 32
    // bits.
    return clip.m_Size < kMaxWords ? clip.m_Size : kMaxWords;
}
} // namespace

void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& allocator)
{
    memory.m_CurveCount = clip.m_CurveCount;
    memory.m_Time = -std::numeric_limits<float>::infinity();
    memory.m_ReadByteOffset = 0;
    const size_t blocks = BlockCount(clip.m_CurveCount);
    // Zeroed: float4 starts at 0.
    StreamedCacheBlock* cache = blocks != 0 ? allocator.Construct<StreamedCacheBlock>(blocks, 16) : nullptr;
    // A count of 0 after a failed allocation keeps seeking and sampling from touching the null
    // cache.
    if (cache == nullptr)
        memory.m_CurveCount = 0;
    memory.m_Cache.Set(cache);
}

void CloneStreamedClipMemory(const StreamedClipMemory& source, StreamedClipMemory& destination, memory::Allocator& allocator)
{
    // Only the curve count carries over: the clone has a zeroed cache and a cursor at the start,
    // so its first seek reads the due keys anew. A cache the destination already holds must be
    // destroyed first, since creation overwrites the pointer.
    StreamedClip shape;
    shape.m_CurveCount = source.m_CurveCount;
    CreateStreamedClipMemory(shape, destination, allocator);
}

void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator)
{
    if (!memory.m_Cache.IsNull())
        allocator.Deallocate(memory.m_Cache.Get());
    memory.m_Cache.Set(nullptr);
    memory.m_CurveCount = 0;
}

void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time)
{
    if (time == memory.m_Time)
        return;
    // Also restarts after a NaN time, which compares neither way.
    if (!(time > memory.m_Time))
        memory.m_ReadByteOffset = 0;

    const uint32_t* words = clip.m_Data.Get();
    const uint32_t size = StreamWords(clip);
    const uint32_t curves = clip.m_CurveCount < memory.m_CurveCount ? clip.m_CurveCount : memory.m_CurveCount;
    StreamedCacheBlock* cache = memory.m_Cache.Get();
    uint32_t pos = memory.m_ReadByteOffset / 4;
    // A stream without a frame past the time, or whose key count lies, ends at
    // its size: a frame that does not fit whole is never read.
    while (pos <= size && size - pos >= kFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(words[pos]);
        if (!(frameTime <= time))
            break;
        const uint32_t keyCount = words[pos + 1];
        // Dividing the words left avoids the overflow that multiplying the key count could cause:
        // with 14 words left, 12 follow the header and at most 2 keys fit.
        if (keyCount > (size - pos - kFrameHeaderWords) / kKeyWords)
            break;
        const uint32_t* key = words + pos + kFrameHeaderWords;
        for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords)
        {
            const uint32_t curve = key[0];
            if (curve >= curves)
                continue;
            StreamedCacheBlock& block = cache[curve / 4];
            const uint32_t lane = curve % 4;
            // A later key of the same curve replaces the earlier one, so a jump over several
            // frames ends with the newest key due.
            block.m_Time.v[lane] = frameTime;
            for (int c = 0; c < 4; ++c)
                block.m_Coeff[c].v[lane] = WordAsFloat(key[1 + c]);
        }
        pos += kFrameHeaderWords + keyCount * kKeyWords;
    }
    memory.m_ReadByteOffset = pos * 4;
    memory.m_Time = time;
}

void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* output)
{
    SeekClip(clip, memory, time);
    const StreamedCacheBlock* cache = memory.m_Cache.Get();
    const uint32_t count = clip.m_CurveCount < memory.m_CurveCount ? clip.m_CurveCount : memory.m_CurveCount;
    const uint32_t fullBlocks = count / 4;
    const math::float4 t(time);
    for (uint32_t b = 0; b < fullBlocks; ++b)
    {
        const StreamedCacheBlock& block = cache[b];
        const math::float4 u = t - block.m_Time;
        const math::float4 value = ((block.m_Coeff[0] * u + block.m_Coeff[1]) * u + block.m_Coeff[2]) * u + block.m_Coeff[3];
        std::memcpy(output + b * 4, &value, sizeof(value));
    }
    // Full blocks write four floats at once; the rest go one by one to stay inside output. With 6
    // curves the block loop fills 0 to 3 and this one 4 and 5.
    for (uint32_t c = fullBlocks * 4; c < count; ++c)
    {
        const StreamedCacheBlock& block = cache[c / 4];
        const uint32_t l = c % 4;
        const float u = time - block.m_Time[l];
        output[c] = ((block.m_Coeff[0][l] * u + block.m_Coeff[1][l]) * u + block.m_Coeff[2][l]) * u + block.m_Coeff[3][l];
    }
}
} // namespace animation
} // namespace jorvel
