#pragma once
// A description of a mesh's CPU vertex data as the device's batching reads
// it: where each channel lives, the streams, and the bytes. The record points
// at the vertex bytes; it does not own them.

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstdint>

enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelPosition = 0,
    // The device code's name for the position channel.
    kShaderChannelVertex = kShaderChannelPosition,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
};

// Component formats of a vertex channel, stored in one byte; the back ends
// index their attribute tables by these values.
enum VertexFormat
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    // Packed RGBA colours: unsigned bytes read as 0..1.
    kVertexFormatColor = 2,
    kVertexFormatUNorm8 = 3,
    kVertexFormatSNorm8 = 4,
    kVertexFormatUNorm16 = 5,
    kVertexFormatSNorm16 = 6,
    kVertexFormatUInt8 = 7,
    kVertexFormatSInt8 = 8,
    kVertexFormatUInt16 = 9,
    kVertexFormatSInt16 = 10,
    kVertexFormatUInt32 = 11,
    kVertexFormatSInt32 = 12,
    kVertexFormatCount = 13,
};

// Bytes of one component of the format; 0 for values past the last format.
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

// Flags of the CPU vertex transform routines (the low byte is used).
enum GfxTransformVerticesFlags : uint32_t
{
    kTransformNone = 0,
    kTransformDefaultNormal = 0x01,
    // Writes the colour argument into every vertex.
    kTransformVertexColor = 0x02,
    kTransformDefaultUV = 0x04,
    kTransformDefaultTangent = 0x08,
    // Normals by the inverse transpose (non-uniformly scaled transforms).
    kTransformNormalsInverseTranspose = 0x10,
    // Default normal faces -Z and default tangent w is -1.
    kTransformSpriteVertices = 0x20,
    kTransformFlipX = 0x40,
    kTransformFlipY = 0x80,
};
