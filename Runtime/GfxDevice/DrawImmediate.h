#pragma once
// Begin/vertex/end drawing for the engine's immediate-mode API: vertices go
// into dynamic-vertex-buffer chunks of 768 and are drawn at End or whenever
// a chunk is full (a strip continues in the next chunk). Owned by its
// device and driven on the device's thread.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class VertexDeclaration;
struct ColorRGBAf;

// 88 bytes: position, normal, colour (4 floats), UV0-UV3 (3 floats each).
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};

class DrawImmediate
{
public:
    enum DrawFlags
    {
        kDrawFlagsNone = 0,
        // Draw even when no vertex program is bound.
        kDrawFlagsAllowWithoutProgram = 1,
    };

    static constexpr uint32_t kMaxVertices = 768;

    explicit DrawImmediate(GfxDevice& device);

    // Ignored while a buffer is open; channels of all bits set mean 0 to 6.
    void Begin(GfxPrimitiveType primitive, ShaderChannelMask channels, uint32_t drawFlags);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    // Sets above 3 are ignored.
    void TexCoord(int set, float x, float y, float z);
    void End();
    // Resets the current vertex.
    void Invalidate();

    bool IsOpen() const { return m_Write != nullptr; }
    const ImmediateVertex& GetCurrentVertex() const { return m_Current; }

private:
    void Open();
    void Flush();

    GfxDevice& m_Device;
    ShaderChannelMask m_Channels;
    VertexDeclaration* m_Declaration;
    bool m_DeclarationMade;
    ImmediateVertex* m_Write;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVertex m_Current;
    ImmediateVertex m_Saved;
    GfxPrimitiveType m_Primitive;
    uint32_t m_Count;
    uint32_t m_DrawFlags;
};

static_assert(sizeof(ImmediateVertex) == 88, "immediate vertex layout");

// A drawn clear's quad through the device's immediate API: the unit square
// at z -100 (the far side of LoadFullScreenOrthoMatrix(-1, 100)) in the
// colour, position and colour channels, never as wireframe.
void DrawClearQuadImmediate(GfxDevice& device, const ColorRGBAf& color);
