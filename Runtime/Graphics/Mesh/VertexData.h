#pragma once
// CPU vertex storage: which channels a vertex has, their component formats,
// and how they are packed into up to four interleaved streams of one buffer.
// Layout rule: inside a stream the channels follow channel order; streams
// follow one another, each starting at a multiple of 16 bytes. Everything
// that reads vertex bytes relies on it. A VertexData belongs to one owner at
// a time.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>

struct VertexFormatAndDimension
{
    uint8_t format;
    // Components, 1 to 4; 0 is an absent channel.
    uint8_t dimension;
};

struct VertexChannelsLayout
{
    VertexFormatAndDimension channels[kShaderChannelCount];
};

// The channels each stream is to hold.
struct VertexStreamsLayout
{
    ShaderChannelMask channelMasks[kMaxVertexStreams];
};

struct StreamInfo
{
    ShaderChannelMask channelMask;
    // Bytes from the start of the buffer to the stream's first vertex.
    uint32_t offset;
    uint8_t frequency;
    uint8_t dividerOp;
    uint8_t stride;
    uint8_t reserved;
};

namespace VertexLayouts
{
extern const VertexStreamsLayout kVertexStreamsDefault;
// Position, normal and tangent in stream 0; colour and UVs in stream 1.
extern const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit;
extern const VertexChannelsLayout kVertexChannelsDefault;
} // namespace VertexLayouts

// Bytes of one channel: component size times dimension, as an 8-bit value.
inline uint8_t GetChannelByteSize(uint8_t format, uint8_t dimension)
{
    return uint8_t(GetVertexFormatSize(format) * dimension);
}

// A pointer that advances by a byte stride.
template<class T>
struct StrideIterator
{
    T* pointer;
    size_t stride;

    StrideIterator() : pointer(nullptr), stride(0) {}
    StrideIterator(void* p, size_t s) : pointer(static_cast<T*>(p)), stride(s) {}
    T& operator*() const { return *pointer; }
    T* operator->() const { return pointer; }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pointer) + i * stride); }
    StrideIterator& operator++()
    {
        pointer = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pointer) + stride);
        return *this;
    }
    bool IsNull() const { return pointer == nullptr; }
    bool operator!=(const StrideIterator& o) const { return pointer != o.pointer; }
    bool operator==(const StrideIterator& o) const { return pointer == o.pointer; }
};

// The layout records plus the buffer pointer; does not own the bytes.
class VertexDataInfo
{
public:
    VertexDataInfo();

    VertexChannelsLayout GetChannelsLayout() const;
    VertexStreamsLayout GetStreamsLayout() const;

    // New channel set = add | (current & ~remove), laid out by the rule for
    // vertexCount vertices; channels that no stream takes are dropped. The
    // data pointer and bytes are not touched.
    void UpdateStreams(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
                       const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);

    // Makes this (fresh) info a view of caller-owned data of one channel.
    void SetAsSingleChannel(void* data, size_t vertexCount, ShaderChannel channel,
                            const VertexFormatAndDimension& format);

    template<class T>
    StrideIterator<T> MakeStrideIterator(int channel, size_t firstVertex = 0) const
    {
        if (channel < 0 || channel >= kShaderChannelCount || m_Data == nullptr || m_Channels[channel].dimension == 0)
            return StrideIterator<T>(nullptr, 1);
        const ChannelInfo& info = m_Channels[channel];
        const StreamInfo& stream = m_Streams[info.stream];
        return StrideIterator<T>(m_Data + stream.offset + info.offset + firstVertex * stream.stride, stream.stride);
    }

    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo (&GetChannels() const)[kShaderChannelCount] { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo (&GetStreams() const)[kMaxVertexStreams] { return m_Streams; }
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }
    ShaderChannelMask GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    size_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    bool IsDynamicBatchCompatible() const { return m_IsDynamicBatchCompatible; }
    // The device's view of the same layout and bytes.
    VertexBufferData GetVertexBufferData() const;

protected:
    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize;
    uint8_t* m_Data;
    ShaderChannelMask m_CurrentChannels;
    uint32_t m_VertexCount;
    size_t m_DataSize;
    bool m_IsDynamicBatchCompatible;

    friend class VertexData;
};

// False when position, normal or tangent is present in a format other than
// float, or when UV0 to UV3 together do not take a multiple of 4 bytes.
bool IsVertexFormatCompatibleWithDynamicBatching(const VertexDataInfo& info);

// A VertexDataInfo that owns its buffer: data size + 16 zeroed bytes of
// slack (the vector routines read past the last vertex), 32-byte aligned,
// under the "VertexData" label.
class VertexData : public VertexDataInfo
{
public:
    explicit VertexData(MemLabelId label = kMemVertexData);
    // A copy that keeps only the given channels.
    VertexData(const VertexData& source, ShaderChannelMask channels, MemLabelId label);
    VertexData(const VertexData& source);
    VertexData& operator=(const VertexData& source);
    // As the assignment, but into this data's own buffer when it has the
    // source's size.
    void CopyFrom(const VertexData& source);
    // The source's layout and count without a buffer, for a data resized
    // next.
    void CopyLayoutFrom(const VertexData& source);
    // The source's layout and count over this data's own buffer, whose size
    // they must share; the bytes stay as they are.
    void CopyLayoutKeepingBytes(const VertexData& source);
    // Whether the source has this data's layout, count and buffer size.
    bool HasLayoutOf(const VertexData& source) const;
    ~VertexData();

    void Resize(uint32_t vertexCount, ShaderChannelMask addChannels, ShaderChannelMask removeChannels,
                const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    void Deallocate();
    void Swap(VertexData& other);
    void SwapEndianess();

    static uint8_t* ReallocateMemory(uint8_t* data, size_t newSize, size_t oldSize, MemLabelId label);
    MemLabelId GetMemLabel() const { return m_Label; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }

private:
    // After reading: the records of the stored channel list, the stored mask.
    void ApplyStoredChannels(const ChannelInfo* stored, size_t count, ShaderChannelMask storedMask);
    void ReplaceBuffer(size_t dataSize);

    MemLabelId m_Label;
};

void swap(VertexData& a, VertexData& b);

// Copies (and converts) the channels of the mask from one layout to another.
void CopyChannels(size_t vertexCount, ShaderChannelMask channels, const StreamInfo (&srcStreams)[kMaxVertexStreams],
                  const ChannelInfo (&srcChannels)[kShaderChannelCount], const uint8_t* src,
                  const StreamInfo (&dstStreams)[kMaxVertexStreams],
                  const ChannelInfo (&dstChannels)[kShaderChannelCount], uint8_t* dst);
void CopyVertexDataChannels(size_t vertexCount, ShaderChannelMask channels, const VertexDataInfo& source,
                            VertexDataInfo& destination);
// Colour bytes become 0xFF (opaque white), every other channel 0.
void ClearVertexDataChannels(size_t firstVertex, size_t vertexCount, ShaderChannelMask channels, VertexDataInfo& info);

// Single-stream vertex size of the channels; offsets (when given) receive
// each channel's running offset at its index.
uint32_t CalculateVertexSize(ShaderChannelMask channels, const VertexChannelsLayout& layout, uint32_t* offsets);
uint32_t BuildSingleStreamChannelInfo(ShaderChannelMask channels, const VertexChannelsLayout& layout,
                                      ChannelInfo* out);
uint32_t BuildSingleStreamChannelInfo(ShaderChannelMask first, const VertexChannelsLayout& firstLayout,
                                      ShaderChannelMask second, const VertexChannelsLayout& secondLayout,
                                      ChannelInfo* out);

template<>
struct SerializeTraits<ChannelInfo>
{
    typedef ChannelInfo value_type;
    static const char* GetTypeString(const void* = nullptr) { return "ChannelInfo"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
};
