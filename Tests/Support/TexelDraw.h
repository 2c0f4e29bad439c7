#pragma once
// For whole-player tests that look at a texture on the real device: a test
// shader made from GLSL ES text, and one draw of two triangles over an
// offscreen target with the texture on unit 0, read back bottom row first.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace texeldraw
{
// The texel under the fragment, all four channels: a 1:1 copy of level 0.
inline const char* const kTexelProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
out vec4 o_Color;
void main() { o_Color = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0); }
#endif
)";

// A one-pass shader over `program`, awake and ready to draw.
inline Shader* MakeShader(const char* name, const char* program)
{
    Shader* shader = static_cast<Shader*>(
        Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->GetParsedForm()->m_Name = name;
    Lumaq::SerializedSubShader sub;
    sub.m_Passes.push_back(shaderwriter::GlslPass("", {0}));
    shader->GetParsedForm()->m_SubShaders.push_back(sub);
    const std::vector<uint8_t> blob =
        shaderwriter::Blob({shaderwriter::ProgramEntry(shaderwriter::kGLES3ProgramType, {}, program)});
    shader->SetBlob(blob.data(), blob.size());
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader;
}

// The vertex stage's program of the one pass of a MakeShader shader: what
// the draws run.
inline Lumaq::SubProgram& VertexProgramOf(Shader& shader)
{
    return *shader.GetIntShader()->GetSubShaders()[0]->GetPass(0)->GetState()->GetProgram(kShaderVertex)->GetSubProgram(0);
}

// Interleaved triangle-list vertices: three floats of position first and,
// where uvOffset is not negative, two of uv0 at that byte offset.
struct Triangles
{
    const void* vertices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t stride = 12;
    int uvOffset = -1;
};

// Opaque: the source replaces the target in all four channels.
inline constexpr GfxBlendState::RenderTarget kOpaque = {15, 1, 0, 1, 0, 0, 0, 0};

// The triangles over a width x height target, cleared to transparent black
// first when `clear`, `id` on unit 0, blended as given; unculled, no depth,
// whatever the frame left set. Returns the target's RGBA pixels, bottom row
// first, and puts the back buffer back.
inline std::vector<uint8_t> DrawTriangles(Lumaq::SubProgram& sub, TextureID id, int width, int height, const Triangles& triangles,
                                          const GfxBlendState::RenderTarget& blending = kOpaque, bool clear = false)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color =
        device.CreateRenderColorSurface(TextureID(), width, height, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.SetViewport(RectT<int>(0, 0, width, height));
    device.DisableScissor();
    if (clear)
        device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    GfxBlendState blend = {};
    blend.renderTargets[0] = blending;
    device.SetBlendState(device.CreateBlendState(blend));
    GfxRasterState raster = {};
    raster.depthClip = 1;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth = {0, 8};
    device.SetDepthState(device.CreateDepthState(depth));
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    const uint8_t* values[kShaderTypeCount] = {};
    programs[kShaderVertex] = sub.GetGpuProgram();
    parameters[kShaderVertex] = &sub.GetParams();
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, values);
    const GfxTextureParam texture = {id, 0, -1, 0};
    device.SetTextures(kShaderFragment, 1, &texture);

    GfxBufferDesc desc = {};
    desc.size = triangles.vertexCount * triangles.stride;
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = triangles.stride;
    GfxBuffer* buffer = device.CreateBuffer(desc, triangles.vertices, 0);
    VertexChannelsInfo channels = {};
    channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    uint32_t channelMask = 1 << kShaderChannelVertex;
    if (triangles.uvOffset >= 0)
    {
        channels.channels[kShaderChannelTexCoord0] = ChannelInfo{0, uint8_t(triangles.uvOffset), kVertexFormatFloat, 2};
        channelMask |= 1 << kShaderChannelTexCoord0;
    }
    const VertexStreamSource stream = {buffer, triangles.stride};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = triangles.vertexCount;
    device.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, device.GetVertexDeclaration(channels), channelMask);

    Image image(width, height, kTexFormatRGBA32);
    device.ReadbackImage(image, 0, 0, width, height, 0, 0);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + size_t(y) * size_t(width) * 4, image.GetRowPtr(y), size_t(width) * 4);

    device.DeleteBuffer(buffer);
    GfxRenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    back.colorCount = 1;
    device.SetRenderTargets(back);
    device.DestroyRenderSurface(color);
    return pixels;
}

// Two opaque triangles over the whole width x height target, `id` on unit 0.
inline std::vector<uint8_t> Draw(Lumaq::SubProgram& sub, TextureID id, int width, int height)
{
    static const float quad[6][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    Triangles triangles;
    triangles.vertices = quad;
    triangles.vertexCount = 6;
    return DrawTriangles(sub, id, width, height, triangles);
}
} // namespace texeldraw
