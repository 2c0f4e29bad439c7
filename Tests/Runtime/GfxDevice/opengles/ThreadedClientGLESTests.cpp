// One scene drawn on the OpenGL ES device of llvmpipe twice: straight on the
// calling thread, and through the threaded client whose render thread
// replays every command on its own GL device. The read-backs must be equal
// byte for byte; only the device's ownership hand-over moves the EGL
// context between the threads.

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Support/GLESDeviceHarness.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace
{
typedef GLESDeviceHarness::Vertex Vertex;
const int kWidth = 64;
const int kHeight = 48;

typedef std::function<void(GpuProgram*, const GpuProgramParameters*)> BindProgram;

// Position (x, y, z) then texture coordinate (u, v).
struct TexturedVertex
{
    float x, y, z, u, v;
};

const char* TexturedProgramText()
{
    return R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 vorla_ObjectToWorld;
uniform mat4 vorla_MatrixVP;
out vec2 v_UV;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * _glesVertex);
    v_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV); }
#endif
)";
}

// Texel i of the 4 x 4 texture: a colour no other part of the scene has.
void Texel(int i, uint8_t* rgba)
{
    rgba[0] = uint8_t(8 + i * 15);
    rgba[1] = uint8_t(250 - i * 13);
    rgba[2] = uint8_t((i & 1) != 0 ? 200 : 30);
    rgba[3] = 255;
}

struct SceneResult
{
    std::vector<uint8_t> pixels;
    bool captured = false;
    int presents = 0;
};

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.m_Data[12] = x;
    matrix.m_Data[13] = y;
    return matrix;
}

GfxBlendState AlphaBlend()
{
    GfxBlendState state = {};
    for (GfxBlendState::RenderTarget& target : state.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = 5;  // source alpha
        target.dstBlend = 10; // one minus source alpha
        target.srcBlendAlpha = 1;
        target.dstBlendAlpha = 10;
    }
    return state;
}

// A frame that goes through most of what a renderer asks of a device:
// programs made by the device, an engine render target, matrices, raster
// and blend states, a buffer with initial data and one written through
// Begin/EndBufferWrite, a texture with its sampling parameters, a
// scissored clear, the read-back and a present.
GpuProgram* MakeProgram(GfxDevice& device, const char* text, CreateGpuProgramOutput& output)
{
    dynamic_array<uint8_t> source(kMemTempAlloc);
    source.assign(text, text + strlen(text));
    GpuProgram* program = device.CreateGpuProgram(kShaderGpuProgramGLES3, source, output);
    EXPECT_NE(program, nullptr) << "the device made no program";
    return program;
}

SceneResult DrawScene(GfxDevice& device, const BindProgram& bind)
{
    SceneResult result;
    CreateGpuProgramOutput output, texturedOutput;
    GpuProgram* program = MakeProgram(device, GLESDeviceHarness::ColorProgramText(), output);
    GpuProgram* textured = MakeProgram(device, TexturedProgramText(), texturedOutput);
    if (program == nullptr || textured == nullptr)
        return result;

    device.BeginFrame();
    RenderSurfaceHandle color =
        device.CreateRenderColorSurface(TextureID(), kWidth, kHeight, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.SetViewport(RectT<int>(0, 0, kWidth, kHeight));

    Matrix4x4f view;
    view.SetIdentity();
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[0] = 0.9f;
    projection.m_Data[5] = 0.8f;
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.UpdateViewProjectionMatrix();
    device.SetWorldMatrix(Translation(0.1f, -0.05f));
    GfxRasterState raster = {};
    raster.cullMode = kCullOff;
    raster.depthClip = 1;
    device.SetRasterState(device.CreateRasterState(raster));
    bind(program, output.parameters);
    device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f), 1.0f, 0);

    VertexChannelsInfo channels = {};
    channels.channels[0] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
    channels.channels[2] = ChannelInfo{ 0, 12, kVertexFormatFloat, 4 };
    VertexDeclaration* declaration = device.GetVertexDeclaration(channels);
    const ShaderChannelMask channelMask = (1u << 0) | (1u << 2);

    const std::vector<Vertex> opaque = {
        { -0.93f, -0.91f, 0, 1, 0, 0, 1 }, { 0.37f, -0.87f, 0, 1, 0, 0, 1 }, { -0.41f, 0.63f, 0, 1, 0, 0, 1 },
        { 0.07f, 0.11f, 0, 0, 1, 0, 1 },   { 0.83f, 0.29f, 0, 0, 1, 0, 1 },  { 0.21f, 0.87f, 0, 0, 1, 0, 1 },
    };
    GfxBufferDesc desc = {};
    desc.size = static_cast<uint32_t>(opaque.size() * sizeof(Vertex));
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = sizeof(Vertex);
    GfxBuffer* first = device.CreateBuffer(desc, opaque.data(), 0);
    VertexStreamSource stream = { first, sizeof(Vertex) };
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = static_cast<uint32_t>(opaque.size());
    device.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, channelMask);

    // Half-transparent, moved by another world matrix, over what is there.
    const std::vector<Vertex> translucent = {
        { -0.61f, -0.33f, 0, 1, 1, 1, 0.5f }, { -0.13f, 0.77f, 0, 0, 1, 1, 0.5f }, { 0.53f, -0.69f, 0, 1, 0, 1, 0.5f },
    };
    desc.size = static_cast<uint32_t>(translucent.size() * sizeof(Vertex));
    desc.mode = kGfxBufferModeDynamic;
    GfxBuffer* second = device.CreateBuffer(desc, nullptr, 0);
    void* mapped = device.BeginBufferWrite(second, 0, desc.size);
    EXPECT_NE(mapped, nullptr);
    if (mapped != nullptr)
        memcpy(mapped, translucent.data(), desc.size);
    device.EndBufferWrite(second, desc.size);
    device.SetBlendState(device.CreateBlendState(AlphaBlend()));
    device.SetWorldMatrix(Translation(-0.05f, 0.1f));
    stream.buffer = second;
    range.vertexCount = static_cast<uint32_t>(translucent.size());
    device.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, channelMask);

    // A texture uploaded through the device, sampled point-wise and clamped
    // as its sampling parameters say, on a quad over the upper left.
    const TextureID texture = device.CreateTextureID();
    uint8_t texels[64];
    for (int i = 0; i < 16; ++i)
        Texel(i, &texels[i * 4]);
    device.UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 4, 4, kFormatRGBA8_UNorm, 1, 0);
    GfxTextureSamplingParams sampling = {};
    sampling.dimension = kTexDim2D;
    sampling.filter = kTexFilterNearest;
    sampling.wrapU = sampling.wrapV = sampling.wrapW = kTexWrapClamp;
    sampling.anisoLevel = 1;
    device.SetTextureSamplingParams(texture, sampling);
    bind(textured, texturedOutput.parameters);
    const GfxTextureParam textureParam = { texture, 0, -1, 0 };
    device.SetTextures(kShaderFragment, 1, &textureParam);
    device.SetWorldMatrix(Translation(0.0f, 0.0f));
    // Coordinates from -0.5 to 1.5: the clamped border shows the edge texels.
    const std::vector<TexturedVertex> quad = {
        { -0.95f, 0.05f, 0, -0.5f, -0.5f }, { -0.05f, 0.05f, 0, 1.5f, -0.5f }, { -0.05f, 0.95f, 0, 1.5f, 1.5f },
        { -0.95f, 0.05f, 0, -0.5f, -0.5f }, { -0.05f, 0.95f, 0, 1.5f, 1.5f },  { -0.95f, 0.95f, 0, -0.5f, 1.5f },
    };
    desc.size = static_cast<uint32_t>(quad.size() * sizeof(TexturedVertex));
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = sizeof(TexturedVertex);
    GfxBuffer* third = device.CreateBuffer(desc, quad.data(), 0);
    VertexChannelsInfo texturedChannels = {};
    texturedChannels.channels[0] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
    texturedChannels.channels[3] = ChannelInfo{ 0, 12, kVertexFormatFloat, 2 };
    stream = { third, sizeof(TexturedVertex) };
    range.vertexCount = static_cast<uint32_t>(quad.size());
    device.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, device.GetVertexDeclaration(texturedChannels),
                       (1u << 0) | (1u << 3));

    device.SetScissorRect(RectT<int>(40, 4, 16, 10));
    device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    device.DisableScissor();

    result.pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    result.captured = device.CaptureScreenshot(0, 0, kWidth, kHeight, result.pixels.data());
    // The frame ends on its own target: without a shell there is no
    // framebuffer behind the back buffer to clear.
    device.EndFrame();
    const int presentsBefore = GLESDeviceHarness::PresentCount();
    device.PresentFrame();

    bind(nullptr, nullptr);
    device.DeleteBuffer(first);
    device.DeleteBuffer(second);
    device.DeleteBuffer(third);
    device.DeleteTexture(texture);
    GfxRenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    back.colorCount = 1;
    device.SetRenderTargets(back);
    device.DestroyRenderSurface(color);
    device.DestroyGpuProgram(program);
    device.DestroyGpuProgram(textured);
    device.FinishRendering();
    result.presents = GLESDeviceHarness::PresentCount() - presentsBefore;
    delete output.parameters;
    delete texturedOutput.parameters;
    return result;
}

class ThreadedClientGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedMode = GetGfxThreadingMode();
        m_SavedBackends = GetGfxDeviceBackendHooks();
        GLESDeviceHarness::StartContext();
        InstallGLESGfxDevice();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        SetGfxDeviceBackendHooks(m_SavedBackends);
        SetGfxThreadingMode(m_SavedMode);
        GLESDeviceHarness::StopContext();
    }

    SceneResult DrawDirect()
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, 0));
        EXPECT_NE(device, nullptr);
        if (device == nullptr)
            return SceneResult();
        SetGfxDevice(device);
        // What the client does for a device driven on the calling thread.
        dynamic_array<uint8_t> values(kMemTempAlloc);
        const SceneResult result = DrawScene(*device, [&](GpuProgram* program, const GpuProgramParameters* parameters) {
            GpuProgram* programs[kShaderTypeCount] = {};
            const GpuProgramParameters* layouts[kShaderTypeCount] = {};
            const uint8_t* prepared[kShaderTypeCount] = {};
            if (program != nullptr)
            {
                values.clear_dealloc_none();
                parameters->PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
                programs[kShaderVertex] = program;
                layouts[kShaderVertex] = parameters;
                prepared[kShaderVertex] = values.data();
            }
            device->SetShadersThreadable(programs, layouts, prepared);
        });
        EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        VORLA_DELETE(device, kMemGfxDevice);
        return result;
    }

    GfxThreadingMode m_SavedMode = kGfxThreadingModeDirect;
    GfxDeviceBackendHooks m_SavedBackends = {};
};

TEST_F(ThreadedClientGLESTest, SceneThroughTheRenderThreadReadsBackTheSamePixelsAsTheDirectDevice)
{
    const SceneResult direct = DrawDirect();
    ASSERT_TRUE(direct.captured);

    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, 0));
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->IsThreaded());
    ASSERT_NE(client->GetWorker(), nullptr);
    ASSERT_TRUE(client->GetWorker()->HasThread());
    SetGfxDevice(client);
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), nullptr) << "the render thread holds the context";

    const SceneResult threaded = DrawScene(*client, [&](GpuProgram* program, const GpuProgramParameters* parameters) {
        GfxShaderStages stages;
        stages.programs[kShaderVertex] = program;
        stages.parameters[kShaderVertex] = parameters;
        client->SetShaderStages(stages, nullptr, nullptr);
        // A GLSL program in the vertex slot serves both stages.
        EXPECT_EQ(program != nullptr, client->IsShaderActive(kShaderVertex));
        EXPECT_EQ(program != nullptr, client->IsShaderActive(kShaderFragment));
    });
    // The render thread's GL errors, read where it owns the context.
    client->AcquireThreadOwnership();
    EXPECT_NE(eagl::EAGLContext::GetCurrentContext(), nullptr);
    GfxDeviceGLES& real = static_cast<GfxDeviceGLES&>(*client->GetRealDevice());
    EXPECT_EQ(real.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    client->ReleaseThreadOwnership();
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), nullptr);
    SetGfxDevice(nullptr);
    VORLA_DELETE(client, kMemGfxDevice);
    // The render thread let go of the context when it left, so the device's
    // destruction here could make it current.
    EXPECT_NE(eagl::EAGLContext::GetCurrentContext(), nullptr);

    ASSERT_TRUE(threaded.captured);
    ASSERT_EQ(threaded.pixels.size(), direct.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < direct.pixels.size(); i += 4)
        differing += memcmp(&direct.pixels[i], &threaded.pixels[i], 4) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "pixels that differ between the two devices";
    EXPECT_EQ(direct.presents, 1);
    EXPECT_EQ(threaded.presents, 1);

    // The scene is not trivially equal: clear, both batches, the blend and
    // the scissored clear each leave colours of their own.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < direct.pixels.size(); i += 4)
    {
        uint32_t value;
        memcpy(&value, &direct.pixels[i], 4);
        colours.insert(value);
    }
    EXPECT_GE(colours.size(), 5u);
    // Every texel shows: uploaded whole, and not filtered into its neighbours.
    for (int i = 0; i < 16; ++i)
    {
        uint32_t texel;
        uint8_t rgba[4];
        Texel(i, rgba);
        memcpy(&texel, rgba, 4);
        EXPECT_EQ(colours.count(texel), 1u) << "texel " << i;
    }
    // Near the quad's lower left corner, at (-0.36, -0.21): clamped, not
    // repeated into texel 14.
    uint8_t corner[4];
    Texel(0, corner);
    EXPECT_EQ(memcmp(&direct.pixels[(size_t(27) * kWidth + 6) * 4], corner, 4), 0);
    const uint8_t* scissored = &direct.pixels[(size_t(8) * kWidth + 48) * 4];
    EXPECT_EQ(scissored[0], 255);
    EXPECT_EQ(scissored[1], 128);
    EXPECT_EQ(scissored[2], 0);
}
} // namespace
