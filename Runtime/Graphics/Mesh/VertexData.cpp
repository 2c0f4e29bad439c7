/*
 * Manages the memory that holds a mesh's vertices: which channels exist, how they are interleaved
 * into streams, and the bytes themselves. VertexDataInfo describes a layout and points at data;
 * VertexData adds ownership and frees its buffer. UpdateStreams computes strides, offsets and
 * sizes but does not touch the bytes, so Resize saves the old layout, calls it, then allocates and
 * moves data through CopyChannels, which converts where formats differ. Transfer loads a stored
 * layout, rebuilds the streams from it and then reads the bytes.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/CopyInPieces.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace VertexLayouts
{
// Each entry is the channel mask of one stream. The default puts all eight channels in stream 0;
// the split puts channels 0, 1 and 7 (0x83) in stream 0 and 2 to 6 (0x7C) in stream 1. Masks must
// not overlap, or UpdateStreams would place a channel twice.
const VertexStreamsLayout kVertexStreamsDefault = { { 0xFF, 0, 0, 0 } };
const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit = { { 0x83, 0x7C, 0, 0 } };
const VertexChannelsLayout kVertexChannelsDefault = { {
    { kVertexFormatFloat, 3 },
    { kVertexFormatFloat, 3 },
    { kVertexFormatColor, 4 },
    { kVertexFormatFloat, 2 },
    { kVertexFormatFloat, 2 },
    { kVertexFormatFloat, 2 },
    { kVertexFormatFloat, 2 },
    { kVertexFormatFloat, 4 },
} };
} // namespace VertexLayouts

namespace
{
// Extra bytes allocated behind the data and not counted in m_DataSize. They cover the 12 bytes
// past the last vertex that the batching transform needs to be readable.
constexpr size_t kVertexDataSlack = 16;
constexpr size_t kVertexDataAlignment = 32;

uint8_t ChannelBytes(const ChannelInfo& c)
{
    return GetChannelByteSize(c.format, c.dimension);
}

// Returns null when the allocation fails. A size of 0 still allocates the slack, so an empty
// buffer is not a null one.
uint8_t* AllocateZeroed(size_t dataSize)
{
    uint8_t* data = static_cast<uint8_t*>(
        VORLA_MALLOC_ALIGNED(kMemVertexData, dataSize + kVertexDataSlack, kVertexDataAlignment));
    if (data != nullptr)
        memset(data, 0, dataSize + kVertexDataSlack);
    return data;
}

// For a buffer about to be overwritten whole: only the slack is zeroed.
uint8_t* AllocateForCopy(size_t dataSize)
{
    uint8_t* data = static_cast<uint8_t*>(
        VORLA_MALLOC_ALIGNED(kMemVertexData, dataSize + kVertexDataSlack, kVertexDataAlignment));
    if (data != nullptr)
        memset(data + dataSize, 0, kVertexDataSlack);
    return data;
}

void FreeBuffer(uint8_t* data)
{
    if (data != nullptr)
        VORLA_FREE(kMemVertexData, data);
}

// The half nearest to each byte value normalised by 255 (unsigned) or 127
// (signed): candidates around the converter's answer, chosen in double.
uint16_t g_ByteToNormalizedHalf[256];
uint16_t g_SignedByteToNormalizedHalf[256];

// Adding or subtracting 1 on the bit pattern gives the neighbouring half. The 0x7C00 test rejects
// infinity and NaN: for value 0 the guess is 0, and the step down wraps to 0xFFFF, a NaN. On a tie
// the converter's answer stays.
uint16_t NearestHalf(double value)
{
    const uint16_t guess = FloatToHalfConverter::Convert(float(value));
    uint16_t best = guess;
    double bestError = std::fabs(double(HalfToFloat(guess)) - value);
    for (int d = -1; d <= 1; d += 2)
    {
        const uint16_t candidate = uint16_t(guess + d);
        const double error = std::fabs(double(HalfToFloat(candidate)) - value);
        if ((candidate & 0x7C00) != 0x7C00 && error < bestError)
        {
            best = candidate;
            bestError = error;
        }
    }
    return best;
}

// call_once makes this usable from several threads: latecomers wait until both tables are filled.
void EnsureByteHalfTables()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int v = 0; v < 256; ++v)
        {
            g_ByteToNormalizedHalf[v] = NearestHalf(v / 255.0);
            // There is no clamp: entry 128 stands for -128 and holds about -1.0079, in line with
            // ReadFloatComponent.
            g_SignedByteToNormalizedHalf[v] = NearestHalf(int8_t(v) / 127.0);
        }
    });
}

bool IsFloatKind(uint8_t f)
{
    return f == kVertexFormatFloat || f == kVertexFormatFloat16;
}

bool IsUnsignedByteNorm(uint8_t f)
{
    return f == kVertexFormatColor || f == kVertexFormatUNorm8;
}

// A range test, so the integer formats must stay numbered in one run from UInt8 to SInt32.
bool IsIntegerFormat(uint8_t f)
{
    return f >= kVertexFormatUInt8 && f <= kVertexFormatSInt32;
}

// Asked only when the formats differ. Byte formats convert to floats but not to each other, so
// Color to UNorm8 is refused. Integers stay among integers, and the 16-bit normalised formats
// convert to nothing.
bool IsConversionSupported(uint8_t from, uint8_t to)
{
    const bool toFloatKind = IsFloatKind(to);
    const bool toByteNorm = IsUnsignedByteNorm(to) || to == kVertexFormatSNorm8;
    if (IsFloatKind(from))
        return toFloatKind || toByteNorm;
    if (IsUnsignedByteNorm(from) || from == kVertexFormatSNorm8)
        return toFloatKind;
    if (IsIntegerFormat(from))
        return IsIntegerFormat(to);
    return false;
}

float ReadFloatComponent(uint8_t format, const uint8_t* p)
{
    switch (format)
    {
        case kVertexFormatFloat:
        {
            float f;
            memcpy(&f, p, 4);
            return f;
        }
        case kVertexFormatFloat16:
        {
            uint16_t h;
            memcpy(&h, p, 2);
            return HalfToFloat(h);
        }
        case kVertexFormatColor:
        case kVertexFormatUNorm8:
            return p[0] / 255.0f;
        default:
            return int8_t(p[0]) * 0.007874016f;
    }
}

void WriteFromFloat(uint8_t format, float v, uint8_t* p)
{
    switch (format)
    {
        case kVertexFormatFloat:
            memcpy(p, &v, 4);
            break;
        case kVertexFormatFloat16:
        {
            const uint16_t h = FloatToHalfConverter::Convert(v);
            memcpy(p, &h, 2);
            break;
        }
        case kVertexFormatColor:
        case kVertexFormatUNorm8:
        {
            const float c = std::min(std::max(v, 0.0f), 1.0f);
            p[0] = uint8_t(c * 255.0f + 0.5f);
            break;
        }
        default:
        {
            const float c = std::min(std::max(v, -1.0f), 1.0f);
            // floor is needed because a cast truncates towards zero: -1 gives -126.5, which has to
            // become -127, not -126. With the clamp, -128 is never written.
            p[0] = uint8_t(int8_t(std::floor(c * 127.0f + 0.5f)));
            break;
        }
    }
}

int64_t ReadInteger(uint8_t format, const uint8_t* p)
{
    switch (format)
    {
        case kVertexFormatUInt8: return p[0];
        case kVertexFormatSInt8: return int8_t(p[0]);
        case kVertexFormatUInt16: { uint16_t v; memcpy(&v, p, 2); return v; }
        case kVertexFormatSInt16: { int16_t v; memcpy(&v, p, 2); return v; }
        case kVertexFormatUInt32: { uint32_t v; memcpy(&v, p, 4); return v; }
        default: { int32_t v; memcpy(&v, p, 4); return v; }
    }
}

// Keeps the low bytes, so values out of range wrap instead of clamping: 300 into a UInt8 becomes
// 44. Taking them from the start of bits relies on little-endian order.
void WriteInteger(uint8_t format, int64_t value, uint8_t* p)
{
    const uint64_t bits = uint64_t(value);
    memcpy(p, &bits, GetVertexFormatSize(format));
}

// One component converted between two different supported formats.
void ConvertComponent(uint8_t from, const uint8_t* src, uint8_t to, uint8_t* dst)
{
    if (IsIntegerFormat(from))
    {
        WriteInteger(to, ReadInteger(from, src), dst);
        return;
    }
    // Bytes reach half through the tables, since a detour through float would round twice.
    // EnsureByteHalfTables must have run before.
    if (to == kVertexFormatFloat16 && !IsFloatKind(from))
    {
        const uint16_t h = from == kVertexFormatSNorm8 ? g_SignedByteToNormalizedHalf[src[0]] : g_ByteToNormalizedHalf[src[0]];
        memcpy(dst, &h, 2);
        return;
    }
    WriteFromFloat(to, ReadFloatComponent(from, src), dst);
}

// Components from `first` up of one destination vertex: component 3 takes w
// (1 for positions) in the float, half and 8-bit normalised formats; all
// others are zero.
void FillMissingComponents(int channel, uint8_t format, uint8_t first, uint8_t dimension, uint8_t* dst)
{
    const uint32_t size = GetVertexFormatSize(format);
    for (uint8_t k = first; k < dimension; ++k)
    {
        uint8_t* p = dst + k * size;
        memset(p, 0, size);
        // The excluded formats stay zero because WriteFromFloat has no case for them and would
        // write one signed byte. A float position widened from 2 to 4 components gets z = 0 and w
        // = 1.
        if (k == 3 && !IsIntegerFormat(format) && format != kVertexFormatUNorm16 && format != kVertexFormatSNorm16)
            WriteFromFloat(format, channel == kShaderChannelPosition ? 1.0f : 0.0f, p);
    }
}

// Equal formats are copied as bytes, others component by component. Surplus source components are
// dropped and missing ones filled.
void CopyChannelVertices(int channel, size_t vertexCount, const ChannelInfo& s, const uint8_t* src, size_t srcStride,
                         const ChannelInfo& d, uint8_t* dst, size_t dstStride)
{
    const uint8_t srcBytes = ChannelBytes(s);
    const uint8_t dstBytes = ChannelBytes(d);
    if (s.format == d.format)
    {
        const uint8_t copied = std::min(srcBytes, dstBytes);
        const uint8_t kept = std::min(s.dimension, d.dimension);
        for (size_t v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
        {
            memcpy(dst, src, copied);
            memset(dst + copied, 0, dstBytes - copied);
            if (d.dimension > kept)
                FillMissingComponents(channel, d.format, kept, d.dimension, dst);
        }
        return;
    }
    // Logs and leaves the destination bytes as they were, which in a new buffer means zero.
    if (!IsConversionSupported(s.format, d.format))
    {
        ErrorString(Format("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", s.format,
                           d.format, s.dimension, d.dimension)
                        .c_str());
        return;
    }
    EnsureByteHalfTables();
    const uint8_t k = std::min(s.dimension, d.dimension);
    const uint32_t srcSize = GetVertexFormatSize(s.format);
    const uint32_t dstSize = GetVertexFormatSize(d.format);
    for (size_t v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
    {
        for (uint8_t c = 0; c < k; ++c)
            ConvertComponent(s.format, src + c * srcSize, d.format, dst + c * dstSize);
        FillMissingComponents(channel, d.format, k, d.dimension, dst);
    }
}
} // namespace

// The batching transform reads position, normal and tangent as raw floats and copies other data in
// 32-bit words. The UV test looks at the sum: two channels of 6 bytes pass with 12, one alone
// fails.
bool IsVertexFormatCompatibleWithDynamicBatching(const VertexDataInfo& info)
{
    const int hot[3] = { kShaderChannelPosition, kShaderChannelNormal, kShaderChannelTangent };
    for (int c : hot)
        if (info.HasChannel(c) && info.GetChannel(c).format != kVertexFormatFloat)
            return false;
    uint32_t uvBytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        uvBytes += ChannelBytes(info.GetChannel(c));
    return uvBytes % 4 == 0;
}

VertexDataInfo::VertexDataInfo()
    : m_Channels(), m_Streams(), m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0),
      m_DataSize(0), m_IsDynamicBatchCompatible(true)
{
}

VertexChannelsLayout VertexDataInfo::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
        layout.channels[c] = VertexFormatAndDimension{ m_Channels[c].format, m_Channels[c].dimension };
    return layout;
}

VertexStreamsLayout VertexDataInfo::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// A channel in both addChannels and removeChannels stays. Kept channels hold on to their format;
// added ones take it from channels. A wanted channel that no stream mask names is dropped. The
// buffer still has its old arrangement afterwards, so the caller must replace or convert it.
void VertexDataInfo::UpdateStreams(uint32_t vertexCount, ShaderChannelMask addChannels,
                                   ShaderChannelMask removeChannels, const VertexStreamsLayout& streams,
                                   const VertexChannelsLayout& channels)
{
    const ShaderChannelMask wanted = addChannels | (m_CurrentChannels & ~removeChannels);
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    size_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        stream.channelMask = wanted & streams.channelMasks[s];
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = uint8_t(s);
            // Offsets and strides are stored in 8 bits, so the channels of one stream must stay
            // below 256 bytes together.
            info.offset = uint8_t(stride);
            if ((addChannels & (1u << c)) != 0)
            {
                info.format = channels.channels[c].format;
                info.dimension = channels.channels[c].dimension;
            }
            stride += ChannelBytes(info);
        }
        stream.stride = uint8_t(stride);
        // Rounds up so that each stream starts on a multiple of 16. Three vertices of stride 20
        // end at 60, so the next stream starts at 64. No padding follows the last stream.
        stream.offset = uint32_t((running + 15) & ~size_t(15));
        running = stream.offset + size_t(stride) * vertexCount;
        m_VertexSize += stride;
    }
    // Absent channels go back to the empty record, so that HasLayoutOf and Resize can compare
    // layouts with memcmp.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo();
    m_DataSize = running;
    m_IsDynamicBatchCompatible = IsVertexFormatCompatibleWithDynamicBatching(*this);
}

// Points at the caller's memory without copying it. Only stream 0 and one channel are filled in,
// and their offsets are not set, so it needs a newly constructed info.
void VertexDataInfo::SetAsSingleChannel(void* data, size_t vertexCount, ShaderChannel channel,
                                        const VertexFormatAndDimension& format)
{
    const uint8_t stride = GetChannelByteSize(format.format, format.dimension);
    m_Data = static_cast<uint8_t*>(data);
    m_VertexCount = uint32_t(vertexCount);
    m_VertexSize = stride;
    m_DataSize = vertexCount * stride;
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = stride;
    m_Channels[channel].format = format.format;
    m_Channels[channel].dimension = format.dimension;
    m_IsDynamicBatchCompatible = IsVertexFormatCompatibleWithDynamicBatching(*this);
}

// The result borrows m_Data, so it is usable only as long as this buffer lives.
VertexBufferData VertexDataInfo::GetVertexBufferData() const
{
    VertexBufferData data;
    memcpy(data.channels.channels, m_Channels, sizeof(m_Channels));
    for (int s = 0; s < kMaxVertexStreams; ++s)
        data.streams[s] = VertexStreamInfo{ m_Streams[s].channelMask, m_Streams[s].offset, m_Streams[s].stride };
    data.buffer = m_Data;
    data.bufferSize = uint32_t(m_DataSize);
    data.vertexCount = m_VertexCount;
    return data;
}

VertexData::VertexData(MemLabelId label) : m_Label(label)
{
}

VertexData::VertexData(const VertexData& source, ShaderChannelMask channels, MemLabelId label) : m_Label(label)
{
    // Starts from an empty info, so each requested channel counts as added and takes the source's
    // format. One the source lacks is in none of its stream masks and drops out.
    UpdateStreams(source.m_VertexCount, channels, 0, source.GetStreamsLayout(), source.GetChannelsLayout());
    const bool whole = source.m_Data != nullptr && m_DataSize == source.m_DataSize;
    m_Data = whole ? AllocateForCopy(m_DataSize) : AllocateZeroed(m_DataSize);
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (whole)
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, channels, source.m_Streams, source.m_Channels, source.m_Data, m_Streams,
                     m_Channels, m_Data);
}

VertexData::VertexData(const VertexData& source) : VertexDataInfo(source), m_Label(source.m_Label)
{
    // The base copy brought over the source's pointer, which this object must not keep, or both
    // destructors would free one buffer.
    m_Data = nullptr;
    if (source.m_Data != nullptr)
    {
        m_Data = AllocateForCopy(m_DataSize);
        if (m_Data != nullptr)
            memcpy(m_Data, source.m_Data, m_DataSize);
    }
}

VertexData& VertexData::operator=(const VertexData& source)
{
    if (this != &source)
    {
        // The swap hands the old buffer to copy, whose destructor frees it.
        VertexData copy(source);
        Swap(copy);
    }
    return *this;
}

void VertexData::CopyFrom(const VertexData& source)
{
    if (this == &source)
        return;
    if (m_Data == nullptr || source.m_Data == nullptr || m_DataSize != source.m_DataSize)
    {
        *this = source;
        return;
    }
    // Assigning the base overwrites m_Data with the source's pointer, so the own one is saved and
    // put back. Equal m_DataSize is enough for reuse, since the layout is replaced as well.
    uint8_t* own = m_Data;
    static_cast<VertexDataInfo&>(*this) = source;
    m_Data = own;
    m_Label = source.m_Label;
    CopyInPieces(m_Data, source.m_Data, m_DataSize);
}

void VertexData::CopyLayoutFrom(const VertexData& source)
{
    if (this == &source)
        return;
    // Freed before the assignment overwrites the pointer. Afterwards m_DataSize describes the
    // source while m_Data is null, so test the pointer, not the size.
    FreeBuffer(m_Data);
    static_cast<VertexDataInfo&>(*this) = source;
    m_Data = nullptr;
    m_Label = source.m_Label;
}

// Bytes are not converted, just read under the new layout from now on. The kept buffer has to hold
// at least the source's m_DataSize.
void VertexData::CopyLayoutKeepingBytes(const VertexData& source)
{
    if (this == &source)
        return;
    uint8_t* own = m_Data;
    static_cast<VertexDataInfo&>(*this) = source;
    m_Data = own;
    m_Label = source.m_Label;
}

bool VertexData::HasLayoutOf(const VertexData& source) const
{
    return m_VertexCount == source.m_VertexCount && m_DataSize == source.m_DataSize &&
           m_VertexSize == source.m_VertexSize && m_CurrentChannels == source.m_CurrentChannels &&
           memcmp(m_Channels, source.m_Channels, sizeof(m_Channels)) == 0 &&
           memcmp(m_Streams, source.m_Streams, sizeof(m_Streams)) == 0;
}

VertexData::~VertexData()
{
    FreeBuffer(m_Data);
}

// Keeps the layout and m_DataSize. Setting the pointer to null stops the destructor from freeing
// the buffer again.
void VertexData::Deallocate()
{
    FreeBuffer(m_Data);
    m_Data = nullptr;
}

uint8_t* VertexData::ReallocateMemory(uint8_t* data, size_t newSize, size_t oldSize, MemLabelId)
{
    if (newSize == oldSize)
        return data;
    uint8_t* moved = static_cast<uint8_t*>(
        VORLA_REALLOC_ALIGNED(kMemVertexData, data, newSize + kVertexDataSlack, kVertexDataAlignment));
    // Growing from 64 to 96 bytes clears 64 up to 112, the new data and its slack. The comparison
    // keeps the unsigned subtraction from wrapping: shrinking from 100 to 50 would compute 66 -
    // 100.
    if (moved != nullptr && newSize + kVertexDataSlack > oldSize)
        memset(moved + oldSize, 0, newSize + kVertexDataSlack - oldSize);
    return moved;
}

void VertexData::Resize(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
                        const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    // UpdateStreams overwrites the layout in place; without this saved one the old bytes could not
    // be located.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const ShaderChannelMask oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const size_t oldSize = m_DataSize;

    UpdateStreams(vertexCount, addChannels, removeChannels, streams, channels);
    if (vertexCount == 0)
    {
        FreeBuffer(oldData);
        m_Data = nullptr;
        return;
    }
    // Reallocating works only if no stream or channel moves within the buffer. With two streams of
    // stride 16, going from 4 to 5 vertices moves the second from 64 to 80, so the data is rebuilt
    // below.
    if (oldData != nullptr && memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        m_Data = ReallocateMemory(oldData, m_DataSize, oldSize, m_Label);
        return;
    }
    // Starts zeroed, so added channels and vertices read as zero. Only channels in both layouts
    // are carried over, converted if their format changed.
    m_Data = AllocateZeroed(m_DataSize);
    if (oldData != nullptr)
    {
        if (m_Data != nullptr)
            CopyChannels(std::min(vertexCount, oldCount), oldMask & m_CurrentChannels, oldStreams, oldChannels,
                         oldData, m_Streams, m_Channels, m_Data);
        FreeBuffer(oldData);
    }
}

// Exchanges the pointers along with the layouts, so no vertex bytes move and each buffer changes
// owner.
void VertexData::Swap(VertexData& other)
{
    std::swap(static_cast<VertexDataInfo&>(*this), static_cast<VertexDataInfo&>(other));
    std::swap(m_Label, other.m_Label);
}

void swap(VertexData& a, VertexData& b)
{
    a.Swap(b);
}

// Reverses the bytes within each float or half component and leaves other formats alone. A second
// call restores the data.
void VertexData::SwapEndianess()
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0 || size_t(m_VertexCount) * stream.stride == 0 || m_Data == nullptr)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* p = m_Data + stream.offset + size_t(v) * stream.stride;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0)
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const uint32_t size = GetVertexFormatSize(info.format);
                if (info.format == kVertexFormatFloat || info.format == kVertexFormatFloat16)
                    for (uint8_t k = 0; k < info.dimension; ++k)
                        std::reverse(p + k * size, p + (k + 1) * size);
                // Channels lie in ascending order without gaps, as UpdateStreams packs them, so
                // skipped formats must be stepped over too.
                p += ChannelBytes(info);
            }
        }
    }
}

// src and dst are the starts of whole buffers; offsets are added here. Layouts are passed
// separately so that Resize can pair its saved layout with the old bytes.
void CopyChannels(size_t vertexCount, ShaderChannelMask channels, const StreamInfo (&srcStreams)[kMaxVertexStreams],
                  const ChannelInfo (&srcChannels)[kShaderChannelCount], const uint8_t* src,
                  const StreamInfo (&dstStreams)[kMaxVertexStreams],
                  const ChannelInfo (&dstChannels)[kShaderChannelCount], uint8_t* dst)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ShaderChannelMask bit = 1u << c;
        if (bit > channels)
            break;
        if ((channels & bit) == 0)
            continue;
        const ChannelInfo& s = srcChannels[c];
        const ChannelInfo& d = dstChannels[c];
        const StreamInfo& ss = srcStreams[s.stream & 3];
        const StreamInfo& ds = dstStreams[d.stream & 3];
        // A zero stride means the source has no such stream, and the destination keeps its bytes.
        if (ss.stride == 0)
            continue;
        CopyChannelVertices(c, vertexCount, s, src + ss.offset + s.offset, ss.stride, d, dst + ds.offset + d.offset,
                            ds.stride);
    }
}

// Does nothing if either buffer is missing. Both must hold at least vertexCount vertices.
void CopyVertexDataChannels(size_t vertexCount, ShaderChannelMask channels, const VertexDataInfo& source,
                            VertexDataInfo& destination)
{
    if (source.GetDataPtr() == nullptr || destination.GetDataPtr() == nullptr)
        return;
    CopyChannels(vertexCount, channels, source.GetStreams(), source.GetChannels(), source.GetDataPtr(),
                 destination.GetStreams(), destination.GetChannels(), destination.GetDataPtr());
}

void ClearVertexDataChannels(size_t firstVertex, size_t vertexCount, ShaderChannelMask channels, VertexDataInfo& info)
{
    if (vertexCount == 0 || info.GetDataPtr() == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelInfo& ch = info.GetChannel(c);
        const StreamInfo& stream = info.GetStream(ch.stream);
        const uint8_t bytes = ChannelBytes(ch);
        // Colour is filled with 0xFF, opaque white in 8-bit formats, and the rest with zero, a
        // fourth position component included.
        const uint8_t value = c == kShaderChannelColor ? 0xFF : 0;
        for (size_t v = firstVertex; v < firstVertex + vertexCount; ++v)
            memset(info.GetDataPtr() + stream.offset + ch.offset + v * stream.stride, value, bytes);
    }
}

uint32_t CalculateVertexSize(ShaderChannelMask channels, const VertexChannelsLayout& layout, uint32_t* offsets)
{
    // Read as signed, an empty mask and one with the top bit set, such as ~0u, both return 0 and
    // leave offsets unwritten.
    if (int32_t(channels) <= 0)
        return 0;
    uint32_t size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = size;
        size += GetChannelByteSize(layout.channels[c].format, layout.channels[c].dimension);
    }
    return size;
}

uint32_t BuildSingleStreamChannelInfo(ShaderChannelMask channels, const VertexChannelsLayout& layout, ChannelInfo* out)
{
    return BuildSingleStreamChannelInfo(channels, layout, 0, layout, out);
}

// Merges two layouts into one packed stream and returns its stride. A channel in both masks takes
// its format from firstLayout, and entries of out for absent channels are not written. With a
// 12-byte position from first and a colour from second, the colour lands at offset 12.
uint32_t BuildSingleStreamChannelInfo(ShaderChannelMask first, const VertexChannelsLayout& firstLayout,
                                      ShaderChannelMask second, const VertexChannelsLayout& secondLayout,
                                      ChannelInfo* out)
{
    const ShaderChannelMask all = first | second;
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ShaderChannelMask bit = 1u << c;
        if (bit > all)
            break;
        if ((all & bit) == 0)
            continue;
        const VertexFormatAndDimension& fd = (first & bit) != 0 ? firstLayout.channels[c] : secondLayout.channels[c];
        out[c] = ChannelInfo{ 0, uint8_t(offset), fd.format, fd.dimension };
        offset += GetChannelByteSize(fd.format, fd.dimension);
    }
    return offset;
}

// Replaces the m_DataSize that UpdateStreams computed with the size really allocated, or 0 on
// failure. Old contents are not carried over.
void VertexData::ReplaceBuffer(size_t dataSize)
{
    FreeBuffer(m_Data);
    m_Data = AllocateZeroed(dataSize);
    m_DataSize = m_Data != nullptr ? dataSize : 0;
}

// Accepts one record per channel, six records, or none and just a mask. m_VertexCount must be set
// before, because UpdateStreams sizes the streams with it.
void VertexData::ApplyStoredChannels(const ChannelInfo* stored, size_t count, ShaderChannelMask storedMask)
{
    ShaderChannelMask mask = storedMask;
    if (count == kShaderChannelCount)
        memcpy(m_Channels, stored, sizeof(m_Channels));
    else if (count == 6)
    {
        // Of six records the first five keep their places and the last is the tangent, so two UV
        // channels stay empty.
        for (int c = 0; c < 5; ++c)
            m_Channels[c] = stored[c];
        m_Channels[kShaderChannelTexCoord2] = ChannelInfo();
        m_Channels[kShaderChannelTexCoord3] = ChannelInfo();
        m_Channels[kShaderChannelTangent] = stored[5];
        if (m_Channels[kShaderChannelColor].format == kVertexFormatColor)
            m_Channels[kShaderChannelColor].dimension = 4;
    }
    else if (count == 0)
    {
        // The same move in mask form, bit 5 to bit 7: 0x23 becomes 0x03 | 0x80 = 0x83.
        mask = (storedMask & 0x1F) | ((storedMask & 0x20) != 0 ? 0x80 : 0);
        memset(m_Channels, 0, sizeof(m_Channels));
    }
    else
    {
        ErrorString("Unknown shader channel count");
        mask = 0;
    }
    // Stream numbers above 3 and unknown formats mean nothing: such a record
    // is an absent channel, before any table is indexed with it.
    for (ChannelInfo& c : m_Channels)
        if (c.stream >= kMaxVertexStreams || c.format >= kVertexFormatCount)
            c = ChannelInfo();

    // Stream masks are rebuilt from the records. Stored offsets are not used, since UpdateStreams
    // packs the channels again.
    VertexStreamsLayout streams = {};
    ShaderChannelMask present = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (m_Channels[c].dimension == 0)
            continue;
        present |= 1u << c;
        streams.channelMasks[m_Channels[c].stream] |= 1u << c;
    }
    m_CurrentChannels = 0;
    // Records with a dimension take precedence; the mask serves only when there are none, with the
    // default formats. GetChannelsLayout returns a copy, so UpdateStreams can rewrite m_Channels
    // while reading from it.
    if (present != 0)
        UpdateStreams(m_VertexCount, present, ~present, streams, GetChannelsLayout());
    else
        UpdateStreams(m_VertexCount, mask, ~mask, VertexLayouts::kVertexStreamsDefault,
                      VertexLayouts::kVertexChannelsDefault);
}

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        int32_t currentChannels = int32_t(m_CurrentChannels);
        uint32_t vertexCount = m_VertexCount;
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        dynamic_array<ChannelInfo> channels(kMemDynamicArray);
        transfer.Transfer(channels, "m_Channels");
        m_VertexCount = vertexCount;
        ApplyStoredChannels(channels.data(), channels.size(), ShaderChannelMask(currentChannels));

        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize");
        bool found = true;
        // If a safe read finds no such property, the current buffer is left alone.
        if constexpr (TransferFunction::IsSafeBinaryRead())
            found = transfer.DidReadLastProperty();
        if (found)
        {
            // Has to follow ApplyStoredChannels, which would otherwise overwrite m_DataSize with
            // its computed value.
            ReplaceBuffer(byteCount);
            transfer.TransferTypelessData(byteCount, m_Data);
        }
    }
    else
    {
        int32_t currentChannels = int32_t(m_CurrentChannels);
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(m_VertexCount, "m_VertexCount");
        dynamic_array<ChannelInfo> channels(kMemDynamicArray);
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
        transfer.Transfer(channels, "m_Channels");
        // m_DataSize can be non-zero without a buffer, for example after Deallocate, so the
        // pointer decides.
        uint32_t byteCount = m_Data != nullptr ? uint32_t(m_DataSize) : 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize");
        transfer.TransferTypelessData(byteCount, m_Data);
    }
}

// Transfer is a template defined in a .cpp, so its versions have to be instantiated here, after
// the definition.
VORLA_INSTANTIATE_TRANSFER(VertexData)
