// The shared index buffer of a mesh's sub-meshes: writing one sub-mesh's
// indices (the later runs move), the sub-mesh table, vertex ranges and
// reading indices back raw or as triangle lists.
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/ProcessorFeatures.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORLA_MESH_INDICES_SSE41 1
#else
#define VORLA_MESH_INDICES_SSE41 0
#endif

namespace
{
#if VORLA_MESH_INDICES_SSE41
// SSE4.1 has the unsigned 32-bit minimum and maximum and the unsigned pack
// that the 32-bit index scans and narrowing want; a run-time check picks
// them, the SSE2 forms otherwise.

// The lowest and highest of the running minimum and maximum lanes.
__attribute__((target("sse4.1"))) inline void FoldIndexLanes(__m128i low0, __m128i low1, __m128i high0, __m128i high1,
                                                              uint32_t& low, uint32_t& high)
{
    // Aligned because _mm_store_si128 needs 16-byte addresses. With no vector step taken the lanes
    // still hold their start values, so low comes out as ~0u and high as 0, which the callers'
    // scalar loops can continue from.
    alignas(16) uint32_t lows[4], highs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_min_epu32(low0, low1));
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_max_epu32(high0, high1));
    low = ~0u;
    high = 0;
    for (int k = 0; k < 4; ++k)
    {
        low = std::min(low, lows[k]);
        high = std::max(high, highs[k]);
    }
}

// Keeps two minimum and two maximum registers so that a step covers sixteen indices, then folds
// them and finishes one index at a time. With 18 indices the vector loop takes 0 to 15 and the
// scalar loop 16 and 17; below sixteen the scalar loop does everything.
__attribute__((target("sse4.1"))) void IndexRangeSSE41(const uint32_t* indices, size_t count, uint32_t& lo,
                                                         uint32_t& hi)
{
    // All bits set is the largest unsigned value, so the first minimum replaces it; zero does the
    // same for the maximum.
    __m128i low0 = _mm_set1_epi32(-1), low1 = low0, high0 = _mm_setzero_si128(), high1 = high0;
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 8));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 12));
        low0 = _mm_min_epu32(low0, _mm_min_epu32(a, c));
        low1 = _mm_min_epu32(low1, _mm_min_epu32(b, d));
        high0 = _mm_max_epu32(high0, _mm_max_epu32(a, c));
        high1 = _mm_max_epu32(high1, _mm_max_epu32(b, d));
    }
    uint32_t low, high;
    FoldIndexLanes(low0, low1, high0, high1, low, high);
    for (; i < count; ++i)
    {
        low = std::min(low, indices[i]);
        high = std::max(high, indices[i]);
    }
    lo = low;
    hi = high;
}

// The low 16 bits of each index, sixteen a step.
__attribute__((target("sse4.1"))) void NarrowIndicesSSE41(const uint32_t* in, uint16_t* out, uint32_t count)
{
    // Masked before the pack because _mm_packus_epi32 saturates: 0x12345 would become 0xFFFF,
    // while the scalar cast below gives 0x2345. Both loops must cut an index the same way.
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), low16);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)), low16);
        const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)), low16);
        const __m128i d = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12)), low16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi32(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_packus_epi32(c, d));
    }
    for (; i < count; ++i)
        out[i] = uint16_t(in[i]);
}

// The vector forms' last indices, one at a time, into their range.
inline void NarrowRestWithRange(const uint32_t* in, uint16_t* out, uint32_t i, uint32_t count, uint32_t& low, uint32_t& high)
{
    for (; i < count; ++i)
    {
        // The range is taken from the full index, before the cut. 70000 raises high to 70000
        // although 4464 is written, so a caller's range check still sees the real value.
        low = std::min(low, in[i]);
        high = std::max(high, in[i]);
        out[i] = uint16_t(in[i]);
    }
}

// NarrowIndicesSSE41 and IndexRangeSSE41 in one pass over the indices.
__attribute__((target("sse4.1"))) void NarrowIndicesWithRangeSSE41(const uint32_t* in, uint16_t* out, uint32_t count,
                                                                    uint32_t& lo, uint32_t& hi)
{
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    __m128i low0 = _mm_set1_epi32(-1), low1 = low0, high0 = _mm_setzero_si128(), high1 = high0;
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12));
        // Minimum and maximum use the unmasked lanes; only the packed output is cut to 16 bits.
        low0 = _mm_min_epu32(low0, _mm_min_epu32(a, c));
        low1 = _mm_min_epu32(low1, _mm_min_epu32(b, d));
        high0 = _mm_max_epu32(high0, _mm_max_epu32(a, c));
        high1 = _mm_max_epu32(high1, _mm_max_epu32(b, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi32(_mm_and_si128(a, low16), _mm_and_si128(b, low16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                         _mm_packus_epi32(_mm_and_si128(c, low16), _mm_and_si128(d, low16)));
    }
    uint32_t low, high;
    FoldIndexLanes(low0, low1, high0, high1, low, high);
    NarrowRestWithRange(in, out, i, count, low, high);
    lo = low;
    hi = high;
}

// NarrowIndicesWithRangeSSE41 eight indices a lane: the pack works within
// each 128-bit half, so a cross-half permute puts the sixteen results in order.
__attribute__((target("avx2"))) void NarrowIndicesWithRangeAVX2(const uint32_t* in, uint16_t* out, uint32_t count,
                                                                 uint32_t& lo, uint32_t& hi)
{
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    __m256i low0 = _mm256_set1_epi32(-1), low1 = low0, high0 = _mm256_setzero_si256(), high1 = high0;
    uint32_t i = 0;
    for (; i + 32 <= count; i += 32)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 8));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 24));
        low0 = _mm256_min_epu32(low0, _mm256_min_epu32(a, c));
        low1 = _mm256_min_epu32(low1, _mm256_min_epu32(b, d));
        high0 = _mm256_max_epu32(high0, _mm256_max_epu32(a, c));
        high1 = _mm256_max_epu32(high1, _mm256_max_epu32(b, d));
        // For eight indices each in a and b, the pack yields a0-a3, b0-b3, a4-a7, b4-b7. The
        // permute in the store swaps the two middle quarters, giving a0-a7, b0-b7.
        const __m256i ab = _mm256_packus_epi32(_mm256_and_si256(a, low16), _mm256_and_si256(b, low16));
        const __m256i cd = _mm256_packus_epi32(_mm256_and_si256(c, low16), _mm256_and_si256(d, low16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(ab, _MM_SHUFFLE(3, 1, 2, 0)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), _mm256_permute4x64_epi64(cd, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    // Merged to one register each first, so that the two 128-bit halves of each fill
    // FoldIndexLanes' four arguments.
    low0 = _mm256_min_epu32(low0, low1);
    high0 = _mm256_max_epu32(high0, high1);
    uint32_t low, high;
    FoldIndexLanes(_mm256_castsi256_si128(low0), _mm256_extracti128_si256(low0, 1), _mm256_castsi256_si128(high0),
                   _mm256_extracti128_si256(high0, 1), low, high);
    // Up to 31 indices are left here, since a step takes 32.
    NarrowRestWithRange(in, out, i, count, low, high);
    lo = low;
    hi = high;
}
#endif

// Each form writes the low 16 bits without checking the value, so an index above 65535 is cut
// silently. Callers that care must have scanned the range before.
void NarrowIndices(const uint32_t* in, uint16_t* narrow, uint32_t count)
{
#if VORLA_MESH_INDICES_SSE41
    if (gProcessorHasSSE41)
        return NarrowIndicesSSE41(in, narrow, count);
#endif
    // Fixed-size blocks, which the compiler turns into vector packs.
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (uint32_t k = 0; k < 16; ++k)
            narrow[i + k] = uint16_t(in[i + k]);
    for (; i < count; ++i)
        narrow[i] = uint16_t(in[i]);
}

// The smallest and largest of count > 0 indices. UI meshes
// set thousands of indices each frame, so the 32- and 16-bit scans take
// eight indices a step in SSE2 lanes where it is there (SSE2 has no unsigned
// 32-bit compare: the lanes are biased to signed; no unsigned 16-bit min or
// max: saturating subtraction gives both).
void IndexRange(const uint32_t* indices, size_t count, uint32_t& lo, uint32_t& hi)
{
#if VORLA_MESH_INDICES_SSE41
    if (gProcessorHasSSE41)
        return IndexRangeSSE41(indices, count, lo, hi);
#endif
    uint32_t low = ~0u, high = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Indices below 65536 (every 16-bit mesh): biased into int16 lanes,
    // packed and compared eight at once.
    if (count >= 8)
    {
        // Subtracting 32768 maps 0..65535 onto -32768..32767, which the signed pack keeps exactly:
        // 5 becomes -32763, and adding 32768 later gives 5 again. Larger indices can saturate in
        // the pack, so the bits of all indices are gathered in any to tell whether the result may
        // be used.
        const __m128i half = _mm_set1_epi32(32768);
        __m128i any = _mm_setzero_si128(), low16 = _mm_set1_epi16(32767), high16 = _mm_set1_epi16(-32768);
        size_t j = 0;
        for (; j + 8 <= count; j += 8)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + j));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + j + 4));
            any = _mm_or_si128(any, _mm_or_si128(a, b));
            const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, half), _mm_sub_epi32(b, half));
            low16 = _mm_min_epi16(low16, packed);
            high16 = _mm_max_epi16(high16, packed);
        }
        // The shift leaves a lane zero only if none of its indices had a bit above the low 16;
        // 0xFFFF means all four lanes are zero. Otherwise the packed result is dropped and i stays
        // 0, which sends the scan through the 32-bit block from the start.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(any, 16), _mm_setzero_si128())) == 0xFFFF)
        {
            alignas(16) int16_t lows[8], highs[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lows), low16);
            _mm_store_si128(reinterpret_cast<__m128i*>(highs), high16);
            for (int k = 0; k < 8; ++k)
            {
                low = std::min(low, uint32_t(lows[k] + 32768));
                high = std::max(high, uint32_t(highs[k] + 32768));
            }
            // Moving i past the packed indices also keeps the next block from running; at most
            // seven indices remain for the scalar loop.
            i = j;
        }
    }
    if (i == 0 && count >= 8)
    {
        // Flipping the top bit turns unsigned order into signed order: 0 becomes the lowest signed
        // value and 0xFFFFFFFF the highest. The start values are therefore the biased forms of
        // 0xFFFFFFFF for the minimum and 0 for the maximum.
        const __m128i bias = _mm_set1_epi32(int(0x80000000u));
        __m128i low0 = _mm_set1_epi32(0x7fffffff), high0 = bias, low1 = low0, high1 = bias;
        for (; i + 8 <= count; i += 8)
        {
            const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), bias);
            const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 4)), bias);
            // SSE2 has no blend, so the compare mask picks between the lanes: bits of a where it
            // is set, the running value elsewhere.
            __m128i m = _mm_cmplt_epi32(a, low0);
            low0 = _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, low0));
            m = _mm_cmpgt_epi32(a, high0);
            high0 = _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, high0));
            m = _mm_cmplt_epi32(b, low1);
            low1 = _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, low1));
            m = _mm_cmpgt_epi32(b, high1);
            high1 = _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, high1));
        }
        alignas(16) uint32_t lows[8], highs[8];
        // The second flip undoes the bias before the lanes are compared as unsigned numbers.
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_xor_si128(low0, bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(lows + 4), _mm_xor_si128(low1, bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_xor_si128(high0, bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(highs + 4), _mm_xor_si128(high1, bias));
        for (int k = 0; k < 8; ++k)
        {
            low = std::min(low, lows[k]);
            high = std::max(high, highs[k]);
        }
    }
#endif
    // Takes the last few indices after a vector scan, or all of them for short runs and builds
    // without SSE2.
    for (; i < count; ++i)
    {
        low = std::min(low, indices[i]);
        high = std::max(high, indices[i]);
    }
    lo = low;
    hi = high;
}

// The 16-bit scan, also for at least one index; an empty run would leave lo at 65535 above hi at
// 0, so the callers skip the scan then.
void IndexRange(const uint16_t* indices, size_t count, uint32_t& lo, uint32_t& hi)
{
    uint16_t low = 0xFFFF, high = 0;
    size_t i = 0;
#if defined(__SSE2__)
    if (count >= 16)
    {
        __m128i low0 = _mm_set1_epi16(-1), high0 = _mm_setzero_si128(), low1 = low0, high1 = high0;
        for (; i + 16 <= count; i += 16)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 8));
            // The saturated difference is zero where a is not below the minimum. With low 10, a 7
            // gives 10 - 3 = 7 and a 12 gives 10 - 0 = 10. The maximum adds instead: high 9 and a
            // 12 give 3 + 9 = 12, and a 7 gives 0 + 9 = 9.
            low0 = _mm_sub_epi16(low0, _mm_subs_epu16(low0, a));
            high0 = _mm_adds_epu16(_mm_subs_epu16(a, high0), high0);
            low1 = _mm_sub_epi16(low1, _mm_subs_epu16(low1, b));
            high1 = _mm_adds_epu16(_mm_subs_epu16(b, high1), high1);
        }
        alignas(16) uint16_t lows[16], highs[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), low0);
        _mm_store_si128(reinterpret_cast<__m128i*>(lows + 8), low1);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), high0);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs + 8), high1);
        for (int k = 0; k < 16; ++k)
        {
            low = std::min(low, lows[k]);
            high = std::max(high, highs[k]);
        }
    }
#endif
    for (; i < count; ++i)
    {
        low = std::min(low, indices[i]);
        high = std::max(high, indices[i]);
    }
    lo = low;
    hi = high;
}

// The low 16 bits of count > 0 indices and their smallest and largest.
void NarrowIndicesWithRange(const uint32_t* in, uint16_t* narrow, uint32_t count, uint32_t& lo, uint32_t& hi)
{
#if VORLA_MESH_INDICES_SSE41
    // AVX2 is asked for first as the wider form. All paths give the same output and range; the
    // last one needs two passes over the input.
    if (gProcessorHasAVX2)
        return NarrowIndicesWithRangeAVX2(in, narrow, count, lo, hi);
    if (gProcessorHasSSE41)
        return NarrowIndicesWithRangeSSE41(in, narrow, count, lo, hi);
#endif
    IndexRange(in, count, lo, hi);
    NarrowIndices(in, narrow, count);
}

// Room for 131072 indices of 16 bits. It bounds both the runs narrowed into the spare and the
// capacity a replaced buffer may have to be kept as one.
constexpr size_t kMaxSpareIndexBytes = 256 * 1024;
} // namespace

// Writes only m_SpareIndices, never the live buffer, so the caller can still refuse the indices
// after seeing their range. On false lowest and largest are untouched and the caller scans by
// itself. Needs a valid subMesh and a count above zero.
bool Mesh::NarrowIntoSpareIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, uint32_t& lowest,
                                  uint32_t& largest)
{
    // Only where the sub-mesh's indices become the whole buffer: its one
    // sub-mesh, at the start, the buffer holding just its run.
    const SharedMeshData& data = *m_SharedData;
    const dynamic_array<uint8_t>& buffer = data.m_IndexBuffer;
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    // The size test makes sure that swapping the whole buffer loses nothing but this run: bytes
    // beyond it, or a buffer shorter than the table says, go the long way through SetIndexData.
    if (data.m_IndexFormat == kIndexFormatUInt32 || data.m_SubMeshes.size() != 1 || sub.firstByte != 0 ||
        buffer.size() != size_t(sub.indexCount) * 2 || size_t(count) * 2 > kMaxSpareIndexBytes)
        return false;
    // The two arrays are swapped later, so the spare has to carry the buffer's memory label. It is
    // emptied before the label changes.
    if (m_SpareIndices.get_memory_label() != buffer.get_memory_label())
    {
        m_SpareIndices.clear();
        m_SpareIndices.set_memory_label(buffer.get_memory_label());
    }
    // Left uninitialized because the narrowing writes each of the count entries.
    m_SpareIndices.resize_uninitialized(size_t(count) * 2);
    NarrowIndicesWithRange(indices, reinterpret_cast<uint16_t*>(m_SpareIndices.data()), count, lowest, largest);
    return true;
}

// Resizes the run in place, shifts the runs behind it, rewrites their start offsets and then
// copies or converts the indices. The dirty bit, vertex range, bounds and user messages are left
// to the caller; SetIndicesComplex does them afterwards.
void Mesh::SetIndexData(uint32_t subMesh, uint32_t count, const void* indices, GfxPrimitiveType topology,
                        uint32_t flags)
{
    // Public, so checked here too; refused before the copy on write.
    if (indices == nullptr && count != 0 && (flags & kSetIndicesReserveOnly) == 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    // Must come before the references below are taken, since the copy can put another object
    // behind m_SharedData.
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    SubMesh& sub = data.m_SubMeshes[subMesh];
    const uint32_t stride = data.GetIndexStride();
    // Signed and 64 bits wide, because a shrinking run gives a negative number: from 12 to 6
    // indices of two bytes is -12.
    const int64_t difference = int64_t(stride) * count - int64_t(stride) * sub.indexCount;
    dynamic_array<uint8_t>& buffer = data.m_IndexBuffer;
    // Held to the buffer's size, so that the tail length below cannot wrap around when the table
    // reaches past the buffer.
    const size_t oldEnd = std::min<size_t>(size_t(sub.firstByte) + size_t(stride) * sub.indexCount, buffer.size());
    if (difference > 0)
    {
        const size_t tail = buffer.size() - oldEnd;
        buffer.resize_uninitialized(buffer.size() + size_t(difference));
        // Opens a gap at the end of the old run and zeroes it. With two runs of six 16-bit
        // indices, growing the first to nine moves bytes 12-23 to 18 and clears 12-17. The areas
        // overlap, hence memmove, and data() is read again because the resize may have moved the
        // storage.
        memmove(buffer.data() + oldEnd + difference, buffer.data() + oldEnd, tail);
        memset(buffer.data() + oldEnd, 0, size_t(difference));
    }
    else if (difference < 0)
    {
        // Bytes are taken from the front of the run, held to what the buffer has from there. This
        // suits a run about to be overwritten; when only reserving, the old run's last indices are
        // what stays.
        const size_t removed = std::min<size_t>(size_t(-difference), buffer.size() - std::min<size_t>(sub.firstByte, buffer.size()));
        const size_t start = std::min<size_t>(sub.firstByte, buffer.size());
        memmove(buffer.data() + start, buffer.data() + start + removed, buffer.size() - start - removed);
        buffer.resize_uninitialized(buffer.size() - removed);
    }
    sub.indexCount = count;
    sub.topology = topology;
    // Each later start is derived from the run before it, so the runs lie back to back in table
    // order. SetSubMeshCount relies on that order when it cuts the buffer.
    for (size_t s = subMesh + 1; s < data.m_SubMeshes.size(); ++s)
        data.m_SubMeshes[s].firstByte = data.m_SubMeshes[s - 1].firstByte + stride * data.m_SubMeshes[s - 1].indexCount;
    // Count, topology and offsets are already updated here; a reserved run reads as its old bytes
    // plus zeros where it grew.
    if ((flags & kSetIndicesReserveOnly) != 0 || indices == nullptr)
        return;
    const bool sixteen = (flags & kSetIndices16Bit) != 0;
    // Taken only after the resizes, which may move the storage.
    uint8_t* out = buffer.data() + sub.firstByte;
    // Equal widths on both sides need no conversion and are copied as bytes.
    if (sixteen == (stride == 2))
    {
        memcpy(out, indices, size_t(count) * stride);
        return;
    }
    // The buffer's runs start at multiples of the stride.
    if (stride == 2)
    {
        NarrowIndices(static_cast<const uint32_t*>(indices), reinterpret_cast<uint16_t*>(out), count);
    }
    else
    {
        // Widening loses nothing: each 16-bit index is zero-extended, so 65535 stays 65535.
        const uint16_t* in = static_cast<const uint16_t*>(indices);
        uint32_t* wide = reinterpret_cast<uint32_t*>(out);
        for (uint32_t i = 0; i < count; ++i)
            wide[i] = in[i];
    }
}

bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, GfxPrimitiveType topology,
                      bool calculateBounds, int baseVertex)
{
    // SetIndicesComplex decides by kSetIndicesDontRecalculateBounds, so passing false for
    // calculateBounds leaves the sub-mesh's bounds as they were. The indices are always taken as
    // 32-bit here and range-checked.
    return SetIndicesComplex(indices, count, subMesh, topology,
                             calculateBounds ? kSetIndicesCalculateBounds
                                             : (kSetIndicesCalculateBounds | kSetIndicesDontRecalculateBounds),
                             baseVertex);
}

// Checks the arguments and the index range first, then stores the run, then updates the sub-mesh's
// base vertex, range and bounds, and last marks the mesh dirty and tells its users. A refused call
// returns false with the index buffer and sub-mesh table holding the same values as before.
bool Mesh::SetIndicesComplex(const void* indices, uint32_t count, uint32_t subMesh, GfxPrimitiveType topology,
                             uint32_t flags, int baseVertex)
{
    UnshareMeshData();
    const bool reserve = (flags & kSetIndicesReserveOnly) != 0;
    if (indices == nullptr && count != 0 && !reserve)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    // Only triangle lists are held to a multiple: 6 passes and 7 is refused, while other
    // topologies take any count.
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    // The scan of the range check also gives the sub-mesh's vertex range.
    uint32_t lowest = 0, largest = 0;
    bool scanned = false;
    // Wide indices for a 16-bit buffer are narrowed in the same pass into
    // the spare, which becomes the buffer once they are in range.
    bool narrowed = false;
    if (!reserve && (flags & kSetIndicesDontCheckRange) == 0 && count != 0)
    {
        if ((flags & kSetIndices16Bit) != 0)
            IndexRange(static_cast<const uint16_t*>(indices), count, lowest, largest);
        else
        {
            // The spare is filled but not yet in use; if the range check below fails, only scratch
            // data was written.
            narrowed = NarrowIntoSpareIndices(static_cast<const uint32_t*>(indices), count, subMesh, lowest, largest);
            if (!narrowed)
                IndexRange(static_cast<const uint32_t*>(indices), count, lowest, largest);
        }
        scanned = true;
        const int64_t vertexCount = GetVertexCount();
        // Added in 64 bits so that a negative base vertex or a large index does not wrap. With 100
        // vertices and base vertex 96, index 3 reaches vertex 99 and passes, while index 4 reaches
        // 100 and is refused.
        if (int64_t(largest) + baseVertex >= vertexCount)
        {
            ErrorStringObject(Format("Failed setting triangles. Some indices are referencing out of bounds "
                                     "vertices. IndexCount: %d, VertexCount: %d",
                                     int(count), int(vertexCount))
                                  .c_str(),
                              GetInstanceID());
            return false;
        }
    }
    SharedMeshData& data = *m_SharedData;
    if (narrowed)
    {
        // NarrowIntoSpareIndices accepted only a single sub-mesh starting at byte 0, so there is
        // no offset to move and the table needs just count and topology.
        SubMesh& sub = data.m_SubMeshes[subMesh];
        sub.indexCount = count;
        sub.topology = topology;
        // The replaced buffer becomes the spare for the next call, unless its capacity is over the
        // limit.
        data.m_IndexBuffer.swap(m_SpareIndices);
        if (m_SpareIndices.capacity() > kMaxSpareIndexBytes)
            m_SpareIndices.clear();
    }
    else
        SetIndexData(subMesh, count, indices, topology, flags);
    if ((flags & kSetIndicesFirstSubMeshTakesAll) != 0)
    {
        // Gives sub-mesh 0 the whole vertex range and the mesh's current bounds without looking at
        // the indices. Vertices and mesh bounds must therefore be set before this call.
        SubMesh& first = data.m_SubMeshes[0];
        first.baseVertex = uint32_t(baseVertex);
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        SubMesh& sub = data.m_SubMeshes[subMesh];
        // A negative base vertex is kept in wrapped form and comes out right in unsigned addition:
        // -4 is stored as 4294967292, and index 10 plus that gives 6.
        sub.baseVertex = uint32_t(baseVertex);
        // Stored as given unless a 16-bit buffer cut them.
        if (scanned && (data.m_IndexFormat == kIndexFormatUInt32 || largest <= 0xFFFF))
        {
            // The range does not include the base vertex. Indices 4, 5, 6, 6, 7, 4 give a first
            // vertex of 4 and a count of 7 - 4 + 1 = 4.
            sub.firstVertex = lowest;
            sub.vertexCount = largest - lowest + 1;
        }
        else
            UpdateSubMeshVertexRange(subMesh);
        if ((flags & kSetIndicesDontRecalculateBounds) == 0)
            RecalculateSubmeshBounds(subMesh);
    }
    m_StateBits |= kIndicesDirty;
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear();
    // Sent last, so that a user reacting to it reads the finished buffer and table.
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

// Derives the range from the indices as stored, after any cut to 16 bits. An empty run resets the
// base vertex too, so a base vertex set just before does not survive a count of zero.
void Mesh::UpdateSubMeshVertexRange(uint32_t subMesh)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    SubMesh& sub = data.m_SubMeshes[subMesh];
    if (sub.indexCount == 0)
    {
        sub.baseVertex = 0;
        sub.firstVertex = 0;
        sub.vertexCount = 0;
        return;
    }
    const size_t first = sub.firstByte / data.GetIndexStride();
    // Held to the indices the buffer really has; the scan is skipped when none are left, because
    // IndexRange needs at least one.
    const size_t end = std::min<size_t>(first + sub.indexCount, data.GetTotalIndexCount());
    uint32_t lo = 0, hi = 0;
    if (end > first)
    {
        if (data.m_IndexFormat == kIndexFormatUInt32)
            IndexRange(reinterpret_cast<const uint32_t*>(data.m_IndexBuffer.data()) + first, end - first, lo, hi);
        else
            IndexRange(reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data()) + first, end - first, lo, hi);
    }
    sub.firstVertex = lo;
    sub.vertexCount = hi - lo + 1;
}

// Shrinking drops the last sub-meshes with their indices, growing adds entries without touching
// the buffer, and an equal count does nothing. recalculateBounds matters only when growing.
void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t old = GetSubMeshCount();
    if (count == old)
        return;
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        return;
    }
    if (count < old)
    {
        // The first dropped sub-mesh's start is where the kept indices end. With runs at bytes 0,
        // 12 and 24, a count of 1 cuts the buffer at 12. The offset has to be read before the
        // table shrinks.
        data.m_IndexBuffer.resize_uninitialized(std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size()));
        data.m_SubMeshes.resize_uninitialized(count);
        return;
    }
    SubMesh appended;
    // All new entries start at the buffer's end; when SetIndexData fills one, it moves the starts
    // of those behind it.
    appended.firstByte = uint32_t(data.m_IndexBuffer.size());
    for (uint32_t s = old; s < count; ++s)
        data.m_SubMeshes.push_back(appended);
    if (recalculateBounds)
        RecalculateBounds();
}

// Returns the indices in the sub-mesh's own topology, without turning them into triangles. The
// array is emptied even when the sub-mesh does not exist.
void Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SharedMeshData& data = *m_SharedData;
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    const size_t first = sub.firstByte / data.GetIndexStride();
    // A run reaching past the buffer yields only the indices that are there.
    const size_t end = std::min<size_t>(first + sub.indexCount, data.GetTotalIndexCount());
    for (size_t i = first; i < end; ++i)
        out.push_back(data.GetIndex(i) + (applyBaseVertex ? sub.baseVertex : 0));
}

// Adds to what out already holds and reports by result code without logging; the member overload
// turns the codes into messages. Both refusals return before out is touched.
int Mesh::AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, const dynamic_array<SubMesh>& subMeshes,
                          const SharedMeshData& data, bool applyBaseVertex)
{
    if (subMesh >= subMeshes.size())
        return kAppendTrianglesSubMeshOutOfRange;
    const SubMesh& sub = subMeshes[subMesh];
    if (sub.topology != kPrimitiveTriangles && sub.topology != kPrimitiveTriangleStrip && sub.topology != kPrimitiveQuads)
        return kAppendTrianglesLinesOrPoints;
    const size_t first = sub.firstByte / data.GetIndexStride();
    // The inner minimum keeps the subtraction from wrapping when the run starts behind the
    // buffer's end; the count is then 0.
    const size_t count = std::min<size_t>(sub.indexCount, data.GetTotalIndexCount() - std::min<size_t>(first, data.GetTotalIndexCount()));
    // Marks where this sub-mesh's triangles begin, so the base vertex is not added to earlier
    // entries a second time.
    const size_t start = out.size();
    // Reading through GetIndex into 32-bit values first lets the topology branches below ignore
    // the stored index width.
    dynamic_array<uint32_t> raw(kMemTempAlloc);
    raw.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        raw[i] = data.GetIndex(first + i);
    if (sub.topology == kPrimitiveTriangles)
        out.insert(out.end(), raw.begin(), raw.end());
    else if (sub.topology == kPrimitiveQuads)
    {
        // Each quad becomes two triangles sharing the diagonal from its first to its third corner:
        // 0, 1, 2, 3 gives 0, 1, 2 and 0, 2, 3. A remainder of fewer than four indices is dropped.
        for (size_t q = 0; q + 4 <= count; q += 4)
        {
            const uint32_t a = raw[q], b = raw[q + 1], c = raw[q + 2], d = raw[q + 3];
            const uint32_t tri[6] = { a, b, c, a, c, d };
            out.insert(out.end(), tri, tri + 6);
        }
    }
    else
        Destripify(raw.data(), count, out);
    // Applied after the conversion, so strips are split by their raw indices.
    if (applyBaseVertex && sub.baseVertex != 0)
        for (size_t i = start; i < out.size(); ++i)
            out[i] += sub.baseVertex;
    return kAppendTrianglesOk;
}

void Mesh::AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    const int result = AppendTriangles(out, subMesh, m_SharedData->m_SubMeshes, *m_SharedData, applyBaseVertex);
    if (result == kAppendTrianglesSubMeshOutOfRange)
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
    else if (result == kAppendTrianglesLinesOrPoints)
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    // A sub-mesh of lines or points is logged and adds nothing, and the loop goes on with the next
    // one. Base vertices are applied, so the joined list indexes the mesh's vertices directly.
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(out, s, true);
}

// Reverses the bytes of each index in place: 0x1234 becomes 0x3412, and a 32-bit index has all
// four bytes turned. A second call restores the buffer.
void Mesh::ByteSwapIndices()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    const uint32_t stride = m_SharedData->GetIndexStride();
    // The bound leaves a trailing piece shorter than one index alone.
    for (size_t i = 0; i + stride <= buffer.size(); i += stride)
        std::reverse(buffer.data() + i, buffer.data() + i + stride);
}
