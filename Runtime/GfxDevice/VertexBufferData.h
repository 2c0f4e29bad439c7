#pragma once
// A description of a mesh's CPU vertex data as the device's batching reads
// it: where each channel lives, the streams, and the bytes. The record points
// at the vertex bytes; it does not own them.

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstdint>

enum ShaderChannel
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
};

// Component formats of a vertex channel.
enum VertexFormat
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatUNorm8 = 2,
    kVertexFormatSNorm8 = 3,
    kVertexFormatUNorm16 = 4,
    kVertexFormatSNorm16 = 5,
    kVertexFormatUInt8 = 6,
    kVertexFormatSInt8 = 7,
    kVertexFormatUInt16 = 8,
    kVertexFormatSInt16 = 9,
    kVertexFormatUInt32 = 10,
    kVertexFormatSInt32 = 11,
};

// Bytes of one component of the format.
uint32_t GetVertexFormatSize(uint32_t format);

enum { kMaxVertexStreams = 4 };

struct VertexStreamInfo
{
    ShaderChannelMask channelMask;
    uint32_t offset;
    uint32_t stride;
};

struct VertexBufferData
{
    VertexChannelsInfo channels;
    VertexStreamInfo streams[kMaxVertexStreams];
    const uint8_t* buffer;
    uint32_t bufferSize;
    uint32_t vertexCount;

    // Bytes of one channel of one vertex (0 when absent).
    uint32_t ChannelSize(int channel) const
    {
        return GetVertexFormatSize(channels.channels[channel].format) * channels.channels[channel].dimension;
    }
    bool HasChannel(int channel) const { return channels.channels[channel].dimension != 0; }
};

// Flags of the vertex-transform kernel.
enum GfxTransformVerticesFlags : uint32_t
{
    kGfxTransformVerticesNone = 0,
    // Normals by the inverse transpose (non-uniformly scaled transforms).
    kGfxTransformVerticesNormalsInverseTranspose = 0x10,
};
