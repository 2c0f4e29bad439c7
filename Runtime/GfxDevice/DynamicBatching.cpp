/*
 * Turns mesh data into batch data on the CPU, writing to memory that the caller provides.
 * TransformVertices resolves streams and channels to raw pointers, strides and offsets, then runs
 * either the installed hook or the strided loop here. GetTransformedVertexStride uses the same
 * helpers to decide which parts are present, so its result equals the bytes the loop writes per
 * vertex. The hook is shared state read without a lock, so it has to be set before jobs start
 * transforming.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"

#include "Runtime/Math/Matrix4x4.h"

#include <chrono>
#include <cstring>

uint32_t GetVertexFormatSize(uint32_t format)
{
    static const uint8_t kSizes[16] = { 4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4, 0, 0, 0 };
    // Formats past the table measure 0 bytes instead of reading beyond it.
    return format < 16 ? kSizes[format] : 0;
}

size_t TransformIndices(uint16_t* dst, const void* src, size_t srcByteOffset, size_t count, size_t srcFirstVertex,
                        size_t dstBaseVertex, bool isStrip)
{
    if (count == 0)
        return 0;
    const uint16_t* in = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(src) + srcByteOffset);
    // Signed, because a mesh can move down as well as up: with a source first vertex of 100 and a
    // destination base of 20, index 103 becomes 23. Results are cut to 16 bits.
    const int offset = int(dstBaseVertex) - int(srcFirstVertex);
    uint16_t* out = dst;
    // A base other than 0 means that an earlier strip lies directly before dst, so dst[-1] must be
    // readable. The repeated indices form triangles without area that join the strips. With 3 as
    // the last index, the strip 0, 1, 2 moved by 4 is written as 3, 4, 4, 5, 6, 6.
    if (isStrip && dstBaseVertex != 0)
    {
        const uint16_t last = dst[-1];
        *out++ = last;
        *out++ = uint16_t(in[0] + offset);
    }
    for (size_t i = 0; i < count; ++i)
        *out++ = uint16_t(in[i] + offset);
    // Padding to an even length lets the next strip start at an even position, which keeps its
    // winding. A caller therefore needs room for up to count + 3 indices.
    if (isStrip && (count & 1) != 0)
    {
        *out = out[-1];
        ++out;
    }
    return size_t(out - dst);
}

namespace
{
struct ChannelBlock
{
    int start;
    uint32_t size;
};

// The present channels among colour and UV0-UV3 that the mask asks for, as
// one byte range of the source vertex.
ChannelBlock CopiedBlock(const VertexBufferData& data, ShaderChannelMask channels)
{
    int lowest = -1;
    int highest = -1;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if ((channels & (1u << c)) == 0 || !data.HasChannel(c))
            continue;
        if (lowest < 0)
            lowest = c;
        highest = c;
    }
    if (lowest < 0)
        return ChannelBlock{ -1, 0 };
    // The range runs from the start of the lowest channel to the end of the highest, so bytes
    // between them are copied too, even those of a channel not asked for. Colour at 24 and an
    // 8-byte UV1 at 36 give start 24 and size 20. The channels must share a stream and rise in
    // offset.
    const int start = data.channels.channels[lowest].offset;
    const int end = data.channels.channels[highest].offset + int(data.ChannelSize(highest));
    return ChannelBlock{ start, uint32_t(end > start ? end - start : 0) };
}

// Finds the channel at which CopiedBlock starts its range, which tells TransformVertices whose
// stream to read. It is -1 only when that block is empty.
int FirstCopiedChannel(const VertexBufferData& data, ShaderChannelMask channels)
{
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if ((channels & (1u << c)) != 0 && data.HasChannel(c))
            return c;
    }
    return -1;
}

int DirectionOffset(const VertexBufferData& data, ShaderChannelMask channels, int channel)
{
    if ((channels & (1u << channel)) == 0 || !data.HasChannel(channel))
        return -1;
    return data.channels.channels[channel].offset;
}

// Normals and tangents are read beside the position, in its stream: their
// offset from the position, or -1.
int HotOffset(const VertexBufferData& data, ShaderChannelMask channels, int channel)
{
    const ChannelInfo& position = data.channels.channels[kShaderChannelPosition];
    const int offset = DirectionOffset(data, channels, channel);
    if (offset < 0 || data.channels.channels[channel].stream != position.stream)
        return -1;
    // Relative to the position because the kernel's source pointer already includes the position's
    // offset: a normal at 16 beside a position at 4 gives 12.
    return offset - int(position.offset);
}

void LoadFloats(const uint8_t* p, float* out, int n)
{
    // Copied as bytes, since a vertex pointer need not be aligned for floats.
    memcpy(out, p, sizeof(float) * size_t(n));
}
} // namespace

uint32_t GetTransformedVertexStride(const VertexBufferData& data, ShaderChannelMask channels)
{
    // Position 12, normal 12, copied block, tangent 16: with a block of 8 bytes and all parts
    // present the stride is 48. It must follow what TransformVerticesStrided writes.
    uint32_t stride = 12;
    if (HotOffset(data, channels, kShaderChannelNormal) >= 0)
        stride += 12;
    stride += CopiedBlock(data, channels).size;
    if (HotOffset(data, channels, kShaderChannelTangent) >= 0)
        stride += 16;
    return stride;
}

void TransformVerticesStrided(uint8_t* dst, const Matrix4x4f& m, size_t count, const uint8_t* src, int normalOffset,
                              int tangentOffset, uint32_t stride, const uint8_t* copySrc, uint32_t copySize,
                              uint32_t copyStride, uint32_t flags)
{
    // Normals of a non-uniform scale go by the inverse transpose of the upper 3x3.
    float n[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            n[r * 3 + c] = m.Get(r, c);
    if ((flags & kTransformNormalsInverseTranspose) != 0)
    {
        Matrix4x4f inverse;
        // A matrix that cannot be inverted leaves the plain upper 3x3 in place. Reading the
        // inverse as (c, r) transposes it; a scale of 2 along x thus multiplies a normal's x by
        // 0.5.
        if (InvertMatrix4x4_General3D(m, inverse))
        {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    n[r * 3 + c] = inverse.Get(c, r);
        }
    }
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* vertex = src + i * stride;
        float p[3];
        LoadFloats(vertex, p, 3);
        float out[4];
        // Positions are points, so the translation column is added. The bottom row is not used and
        // there is no divide by w.
        for (int r = 0; r < 3; ++r)
            out[r] = m.Get(r, 0) * p[0] + m.Get(r, 1) * p[1] + m.Get(r, 2) * p[2] + m.Get(r, 3);
        memcpy(dst, out, 12);
        dst += 12;
        if (normalOffset >= 0)
        {
            float v[3];
            LoadFloats(vertex + normalOffset, v, 3);
            // Directions take no translation, and the result is not brought back to unit length
            // here.
            for (int r = 0; r < 3; ++r)
                out[r] = n[r * 3 + 0] * v[0] + n[r * 3 + 1] * v[1] + n[r * 3 + 2] * v[2];
            memcpy(dst, out, 12);
            dst += 12;
        }
        if (copySize != 0)
        {
            memcpy(dst, copySrc + i * copyStride, copySize);
            dst += copySize;
        }
        if (tangentOffset >= 0)
        {
            float t[4];
            LoadFloats(vertex + tangentOffset, t, 4);
            // Tangents lie in the surface and follow the matrix itself, also when normals use the
            // inverse transpose. The fourth component passes through unchanged.
            for (int r = 0; r < 3; ++r)
                out[r] = m.Get(r, 0) * t[0] + m.Get(r, 1) * t[1] + m.Get(r, 2) * t[2];
            out[3] = t[3];
            memcpy(dst, out, 16);
            dst += 16;
        }
    }
}

namespace
{
// Starts with a null routine, which selects the loop above.
VertexTransformHooks s_VertexTransformHooks = {};
} // namespace

void SetVertexTransformHooks(const VertexTransformHooks& hooks)
{
    s_VertexTransformHooks = hooks;
}

const VertexTransformHooks& GetVertexTransformHooks()
{
    return s_VertexTransformHooks;
}

size_t TransformVertices(uint8_t* dst, const Matrix4x4f& matrix, const VertexBufferData& data, size_t firstVertex,
                         size_t vertexCount, ShaderChannelMask channels, GfxTransformVerticesFlags flags, uint32_t colour)
{
    const ChannelInfo& position = data.channels.channels[kShaderChannelPosition];
    const VertexStreamInfo& hot = data.streams[position.stream];
    // The pointer lands on the position of the first vertex. With a stream offset of 0, a stride
    // of 32 and a position offset of 0, vertex 10 starts at byte 320.
    const uint8_t* vertices = data.buffer + hot.offset + firstVertex * hot.stride + position.offset;
    const ChannelBlock block = CopiedBlock(data, channels);
    const uint8_t* copySource = nullptr;
    uint32_t copyStride = 0;
    if (block.size != 0)
    {
        // The copied channels may live in another stream than the position, with its own offset
        // and stride. The block's start is measured within a vertex of that stream.
        const VertexStreamInfo& cold = data.streams[data.channels.channels[FirstCopiedChannel(data, channels)].stream];
        copySource = data.buffer + cold.offset + firstVertex * cold.stride + block.start;
        copyStride = cold.stride;
    }
    const int normalOffset = HotOffset(data, channels, kShaderChannelNormal);
    const int tangentOffset = HotOffset(data, channels, kShaderChannelTangent);
    // The hook takes the copy stride before the copy size, while TransformVerticesStrided takes
    // the size first; both are integers, so a swap would compile. The colour reaches only the
    // hook.
    if (s_VertexTransformHooks.transformVerticesStrided != nullptr)
        s_VertexTransformHooks.transformVerticesStrided(dst, matrix, uint32_t(vertexCount), vertices, normalOffset,
                                                        tangentOffset, int(hot.stride), copySource, int(copyStride),
                                                        int(block.size), flags, colour);
    else
        TransformVerticesStrided(dst, matrix, vertexCount, vertices, normalOffset, tangentOffset, hot.stride,
                                 copySource, block.size, copyStride, flags);
    return vertexCount;
}

uint32_t GetBatchPrimitiveCount(GfxPrimitiveType primitive, uint32_t count)
{
    switch (primitive)
    {
        case kPrimitiveTriangles:
            return count / 3;
        case kPrimitiveTriangleStrip:
            return count - 2;
        // A quad counts as the two triangles it is split into, so 8 indices give 4.
        case kPrimitiveQuads:
            return count / 4 * 2;
        case kPrimitiveLines:
            return count / 2;
        case kPrimitiveLineStrip:
            return count - 1;
        case kPrimitivePoints:
            return count;
        default:
            return 0;
    }
}

uint64_t GetBatchingTicks()
{
    // A steady clock does not jump when the system time is set. Its starting point is unspecified,
    // so only differences between two results have a meaning.
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
