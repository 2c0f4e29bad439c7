/*
 * Collects vertices one call at a time and draws them in chunks from the device's dynamic vertex
 * buffer. The attribute setters change a current vertex, Vertex copies it whole into the open
 * chunk, and a full chunk or End passes the chunk to Flush. A non-null write pointer marks an open
 * batch: Begin needs it null, while Vertex and End do nothing without it. Begin also resets the
 * current vertex, so attributes must be set after it.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

#include <cstring>

namespace
{
const ShaderChannelMask kImmediateChannels = 0x7F;

VertexChannelsInfo ImmediateChannelsInfo()
{
    VertexChannelsInfo info;
    memset(&info, 0, sizeof(info));
    // Each offset is the sum of the floats before it: three floats put the normal at 12, the four
    // of the colour run from 24 to 40, and the last UV set ends at 88, the size of
    // ImmediateVertex.
    const uint8_t offsets[7] = { 0, 12, 24, 40, 52, 64, 76 };
    const uint8_t dimensions[7] = { 3, 3, 4, 3, 3, 3, 3 };
    for (int c = 0; c < 7; ++c)
        info.channels[c] = ChannelInfo{ 0, offsets[c], uint8_t(kVertexFormatFloat), dimensions[c] };
    return info;
}

// Differences wrap as unsigned values, as the draw counts them.
uint32_t ImmediatePrimitiveCount(GfxPrimitiveType primitive, uint32_t count)
{
    switch (primitive)
    {
        case kPrimitiveTriangles:
            return count / 3;
        case kPrimitiveTriangleStrip:
            return count - 2;
        case kPrimitiveQuads:
            return count / 4;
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
} // namespace

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device), m_Channels(0), m_Declaration(nullptr), m_DeclarationMade(false), m_Write(nullptr),
      m_Current(), m_Saved(), m_Primitive(kPrimitiveTriangles), m_Count(0), m_DrawFlags(0)
{
    Invalidate();
}

void DrawImmediate::Begin(GfxPrimitiveType primitive, ShaderChannelMask channels, uint32_t drawFlags)
{
    if (m_Write != nullptr)
        return;
    m_Channels = channels == ShaderChannelMask(-1) ? kImmediateChannels : channels;
    m_Primitive = primitive;
    m_DrawFlags = drawFlags;
    Open();
    Invalidate();
}

void DrawImmediate::Open()
{
    // A fresh handle per chunk: a drawn chunk is never written again.
    m_Chunk = DynamicVBOChunkHandle();
    m_Count = 0;
    m_Write = nullptr;
    // Room for a full chunk is reserved up front. If that fails the write pointer stays null, and
    // the vertices that follow are dropped.
    if (m_Device.GetDynamicVBO().GetChunk(sizeof(ImmediateVertex), kMaxVertices, 0, m_Primitive, &m_Chunk))
        m_Write = static_cast<ImmediateVertex*>(m_Chunk.vbPtr);
}

void DrawImmediate::Vertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    m_Write[m_Count++] = m_Current;
    const bool strip = m_Primitive == kPrimitiveTriangleStrip;
    // A triangle strip needs its last two vertices again in the next chunk. Vertex 766 is saved
    // here and 767 is still current when the chunk fills, so vertex 768 forms the triangle 766,
    // 767, 768. The 766 triangles already drawn are an even number, which keeps the winding.
    // Triangles, quads and lines divide 768 evenly and need no carry.
    if (m_Count == kMaxVertices - 1 && strip)
        m_Saved = m_Current;
    if (m_Count < kMaxVertices)
        return;
    Flush();
    Open();
    if (strip && m_Write != nullptr)
    {
        m_Write[0] = m_Saved;
        m_Write[1] = m_Current;
        m_Count = 2;
    }
}

void DrawImmediate::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (int set = 0; set < 4; ++set)
        TexCoord(set, x, y, z);
}

void DrawImmediate::TexCoord(int set, float x, float y, float z)
{
    if (set < 0 || set > 3)
        return;
    m_Current.texCoords[set][0] = x;
    m_Current.texCoords[set][1] = y;
    m_Current.texCoords[set][2] = z;
}

void DrawImmediate::End()
{
    if (m_Write != nullptr)
        Flush();
}

void DrawImmediate::Invalidate()
{
    memset(&m_Current, 0, sizeof(m_Current));
    for (float& c : m_Current.color)
        c = 1.0f;
}

void DrawImmediate::Flush()
{
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    // The release ends the buffer write and records the real vertex count, so it comes before the
    // draw, and before the early returns so that no chunk stays open.
    vbo.ReleaseChunk(m_Chunk, m_Count, 0);
    m_Write = nullptr;
    if ((m_DrawFlags & kDrawFlagsAllowWithoutProgram) == 0 && !m_Device.IsShaderActive(kShaderVertex))
    {
        ErrorString("GL.End requires material.SetPass before!");
        return;
    }
    if (ImmediatePrimitiveCount(m_Primitive, m_Count) == 0)
        return;
    if (!m_DeclarationMade)
    {
        // Fetched at the first draw and then kept; the separate flag stops a null result from
        // being asked for again.
        m_Declaration = m_Device.GetVertexDeclaration(ImmediateChannelsInfo());
        m_DeclarationMade = true;
    }
    vbo.DrawChunk(m_Chunk, m_Channels, kImmediateChannels, m_Declaration, nullptr, 0);
}

void DrawClearQuadImmediate(GfxDevice& device, const ColorRGBAf& color)
{
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, ShaderChannelMask((1u << kShaderChannelVertex) | (1u << kShaderChannelColor)));
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    // The corners go round the square, because a quad a, b, c, d splits into the triangles a, b, c
    // and a, c, d.
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
}
