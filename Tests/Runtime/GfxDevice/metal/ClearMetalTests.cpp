// The drawn clear on the stand-in: a pass not yet begun clears by load
// action, an open one draws the clear quad and goes on with the caller's
// state; a blit mid-pass keeps what the pass drew; which attachments the
// drawn clear writes, read back.
#include "Runtime/GfxDevice/metal/ClearMetal.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/ComputeMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Platform/Metal/Metal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace mtl;

namespace
{
// Positions pass through unchanged, the colour is read at attribute 1.
const char* const kPassVertexSource = "#pragma entry vertex vmain\n"
                                      "layout(location = 0) in vec4 in_POSITION0;\n"
                                      "layout(location = 1) in vec4 in_COLOR0;\n"
                                      "layout(location = 0) out vec4 v_Color;\n"
                                      "void main() { gl_Position = in_POSITION0; v_Color = in_COLOR0; }\n";
const char* const kPassFragmentSource = "#pragma entry fragment fmain\n"
                                        "layout(location = 0) in vec4 v_Color;\n"
                                        "layout(location = 0) out vec4 o_Color;\n"
                                        "void main() { o_Color = v_Color; }\n";

const uint32_t kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

class ClearMetalTest : public MetalDeviceDrawTest
{
protected:
    // The clear's matrices are the built-in per-instance ones (process-wide
    // names the player sets up at start).
    void SetUp() override
    {
        MetalDeviceDrawTest::SetUp();
        InitializeBuiltinShaderParamNames();
    }
    // BGRA8 texels as 0xAARRGGBB.
    std::vector<uint32_t> Texels(RenderSurfaceBase* surface)
    {
        const std::vector<uint8_t> bytes = Read(TextureOf(surface));
        std::vector<uint32_t> texels(bytes.size() / 4);
        std::memcpy(texels.data(), bytes.data(), bytes.size());
        return texels;
    }
    // Red on the left half, green to three quarters, blue on the rest.
    void ExpectRedGreenBlueBands(RenderSurfaceBase* color, int W, int H)
    {
        const std::vector<uint32_t> texels = Texels(color);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(x < W / 2 ? kRed : x < W * 3 / 4 ? kGreen : kBlue, texels[size_t(y * W + x)])
                    << x << ", " << y;
    }
    // Binds a program pair that passes position and colour through; the
    // device destroys them at the test's end.
    void BindPassPrograms()
    {
        ASSERT_TRUE(MakePrograms(kPassVertexSource, kPassFragmentSource, vertex, fragment));
        const int32_t inputs[kShaderChannelCount] = {0, -1, 1, -1, -1, -1, -1, -1};
        std::memcpy(vertex->m_PassThrough, inputs, sizeof(inputs));
        GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        programs[kShaderFragment] = fragment;
        gfx->SetShadersThreadable(programs, nullptr, nullptr);
    }
    // A triangle over the viewport's whole area in one colour.
    void DrawCovering(float r, float g, float b)
    {
        gfx->ImmediateBegin(kPrimitiveTriangles,
                            ShaderChannelMask((1u << kShaderChannelVertex) | (1u << kShaderChannelColor)));
        gfx->ImmediateColor(r, g, b, 1.0f);
        gfx->ImmediateVertex(-1, -1, 0);
        gfx->ImmediateVertex(3, -1, 0);
        gfx->ImmediateVertex(-1, 3, 0);
        gfx->ImmediateEnd();
    }
    void TearDown() override
    {
        if (vertex != nullptr)
        {
            GpuProgram* none[kShaderTypeCount] = {};
            gfx->SetShadersThreadable(none, nullptr, nullptr);
            gfx->DestroyGpuProgram(vertex);
            gfx->DestroyGpuProgram(fragment);
        }
        MetalDeviceDrawTest::TearDown();
    }
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
};

TEST_F(ClearMetalTest, OpenPassDrawsTheClearAndGoesOn)
{
    const int W = 8, H = 8;
    RenderSurfaceBase* color = Color(W, H);
    const GfxRenderTargetSetup setup = ColorTarget(color, kGfxRTLoadActionLoad);
    gfx->SetRenderTargets(setup);
    const uint64_t callsBefore = gfx->GetFrameStats().m_Draws.calls;

    // Not begun: the clear begins the pass by its load action, drawing nothing.
    gfx->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    MTLRenderCommandEncoder* encoder = gfx->GetRenderEncoder();
    ASSERT_NE(nullptr, encoder);
    EXPECT_EQ(nullptr, gfx->GetClearQuad().vertexProgram);
    EXPECT_EQ(callsBefore, gfx->GetFrameStats().m_Draws.calls);

    // Begun: drawn over the viewport (the left half), on the same pass.
    GfxBlendState blend;
    std::memset(&blend, 0, sizeof(blend));
    blend.renderTargets[0].writeMask = 15;
    const DeviceBlendState* caller = gfx->CreateBlendState(blend);
    gfx->SetBlendState(caller);
    gfx->SetViewport(RectT<int>(0, 0, W / 2, H));
    gfx->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(encoder, gfx->GetRenderEncoder());
    EXPECT_NE(nullptr, gfx->GetClearQuad().vertexProgram);
    EXPECT_EQ(callsBefore + 1, gfx->GetFrameStats().m_Draws.calls);
    // The caller's state and programs are back.
    EXPECT_EQ(caller, gfx->GetCurrentBlendState());
    EXPECT_EQ(nullptr, gfx->GetActiveProgram(kShaderVertex));
    EXPECT_EQ(nullptr, gfx->GetActiveProgram(kShaderFragment));
    gfx->Flush();

    const std::vector<uint32_t> texels = Texels(color);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(x < W / 2 ? kRed : kBlue, texels[size_t(y * W + x)]) << x << ", " << y;
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// A clear drawn between two of the caller's draws on one pass: all three
// land (read back by region), and the caller's programs, states, stencil
// reference, wireframe and matrices are what they were.
TEST_F(ClearMetalTest, ClearBetweenDrawsKeepsTheCallersPassAndState)
{
    const int W = 8, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = Depth(W, H);
    setup.colorLoadAction[0] = kGfxRTLoadActionClear;
    setup.depthLoadAction = kGfxRTLoadActionClear;
    gfx->SetRenderTargets(setup);

    BindPassPrograms();

    GfxBlendState blend;
    std::memset(&blend, 0, sizeof(blend));
    blend.renderTargets[0] = {15, 1, 0, 1, 0, 0, 0, 0};
    const DeviceBlendState* callerBlend = gfx->CreateBlendState(blend);
    const DeviceDepthState* callerDepth = gfx->CreateDepthState(GfxDepthState{0, 8});
    GfxStencilState stencilDesc;
    std::memset(&stencilDesc, 0, sizeof(stencilDesc));
    stencilDesc.readMask = stencilDesc.writeMask = 255;
    stencilDesc.stencilFuncFront = stencilDesc.stencilFuncBack = 8;
    const DeviceStencilState* callerStencil = gfx->CreateStencilState(stencilDesc);
    const DeviceRasterState* callerRaster = gfx->CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {}});
    gfx->SetBlendState(callerBlend);
    gfx->SetDepthState(callerDepth);
    gfx->SetStencilState(callerStencil, 3);
    gfx->SetRasterState(callerRaster);
    const float world[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    const float projection[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, -1, -1, 0, 0, -0.5f, 0};
    gfx->SetWorldMatrix(Matrix4x4f(world));
    gfx->SetViewMatrix(Matrix4x4f(view));
    gfx->SetProjectionMatrix(Matrix4x4f(projection));
    const Matrix4x4f callerWorld = gfx->GetWorldMatrix(), callerView = gfx->GetViewMatrix(),
                     callerProjection = gfx->GetProjectionMatrix();

    DrawCovering(0, 1, 0);
    MTLRenderCommandEncoder* encoder = gfx->GetRenderEncoder();
    ASSERT_NE(nullptr, encoder);

    gfx->SetWireframe(true);
    gfx->SetViewport(RectT<int>(0, 0, W / 2, H));
    const uint64_t calls = gfx->GetFrameStats().m_Draws.calls;
    gfx->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(calls + 1, gfx->GetFrameStats().m_Draws.calls);
    EXPECT_EQ(encoder, gfx->GetRenderEncoder());
    EXPECT_EQ(vertex, gfx->GetActiveProgram(kShaderVertex));
    EXPECT_EQ(fragment, gfx->GetActiveProgram(kShaderFragment));
    EXPECT_EQ(callerBlend, gfx->GetCurrentBlendState());
    EXPECT_EQ(callerDepth, gfx->GetCurrentDepthState());
    EXPECT_EQ(callerStencil, gfx->GetCurrentStencilState());
    EXPECT_EQ(3, gfx->GetStencilRef());
    EXPECT_EQ(callerRaster, gfx->GetCurrentRasterState());
    EXPECT_TRUE(gfx->GetWireframe());
    EXPECT_TRUE(SameMatrix(callerWorld, gfx->GetWorldMatrix()));
    EXPECT_TRUE(SameMatrix(callerView, gfx->GetViewMatrix()));
    EXPECT_TRUE(SameMatrix(callerProjection, gfx->GetProjectionMatrix()));
    const metal::ClearFramebufferDrawQuad& quad = gfx->GetClearQuad();
    ASSERT_NE(nullptr, quad.vertexProgram);
    ASSERT_NE(nullptr, quad.fragmentProgram);
    EXPECT_EQ("Hidden/InternalClearMetal", std::string(quad.vertexProgram->GetProgramName().c_str()));
    EXPECT_EQ("Hidden/InternalClearMetal", std::string(quad.fragmentProgram->GetProgramName().c_str()));

    // The caller draws on after it, on the same pass.
    gfx->SetWireframe(false);
    gfx->SetViewport(RectT<int>(W * 3 / 4, 0, W / 4, H));
    DrawCovering(0, 0, 1);
    EXPECT_EQ(encoder, gfx->GetRenderEncoder());
    gfx->Flush();

    ExpectRedGreenBlueBands(color, W, H);
}

// A blit in the middle of a pass ends it; the next draw begins the pass
// again, loading what it had drawn rather than applying its clear once more.
TEST_F(ClearMetalTest, BlitInTheMiddleOfAPassKeepsWhatThePassDrew)
{
    const int W = 8, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    const GfxRenderTargetSetup setup = ColorTarget(color, kGfxRTLoadActionClear);
    gfx->SetRenderTargets(setup);
    BindPassPrograms();
    gfx->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    gfx->SetViewport(RectT<int>(0, 0, W / 2, H));
    DrawCovering(1, 0, 0);

    TextureID sourceID;
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, 1, MTLTextureType2D, 1,
                                    MTLTextureUsageShaderRead, &sourceID);
    Fill(source, 0, 0, std::vector<uint8_t>(4 * 4 * 4, 0xFF));
    MTLTexture* other = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    metal::BlitFramebufferDrawQuad quad;
    ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, other));
    metal::BlitFramebuffer(quad, *gfx, sourceID);
    EXPECT_EQ(nullptr, gfx->GetRenderEncoder());

    gfx->SetViewport(RectT<int>(W * 3 / 4, 0, W / 4, H));
    DrawCovering(0, 0, 1);
    gfx->Flush();
    EXPECT_EQ(std::vector<uint8_t>(4 * 4 * 4, 0xFF), Read(other));
    ExpectRedGreenBlueBands(color, W, H);
}

// Work that must run outside the render encoder ends the pass and keeps the
// target; the pass the next draw begins again keeps the caller's viewport
// and scissor (the left half and the top half here).
TEST_F(ClearMetalTest, PassBegunAgainKeepsTheCallersViewportAndScissor)
{
    const int W = 8, H = 8;
    const char* const kernel = "#pragma entry kernel computeMain\n"
                               "layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;\n"
                               "layout(std430, binding = 0) buffer Out { uint counter; uint values[]; };\n"
                               "void main() { values[gl_GlobalInvocationID.x] = 1u; }\n";
    const dynamic_array<uint8_t> blob = metal::MakeComputeProgramBlob(kernel, strlen(kernel), 1, 1, 1);
    ComputeProgramHandle program = gfx->CreateComputeProgram(blob.data(), blob.size());
    ASSERT_TRUE(program.IsValid());
    GfxBuffer* buffers[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        GfxBufferDesc desc{};
        desc.size = 16;
        desc.target = GfxBufferTarget(1u << 4); // with a counter word
        desc.mode = kGfxBufferModeImmutable;
        desc.computeID = gfx->CreateComputeBufferID();
        buffers[i] = gfx->CreateBuffer(desc, nullptr, 0);
    }
    TextureID sourceID, copyID;
    NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4, 1, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &sourceID);
    NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4, 1, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &copyID);
    MTLTexture* blitTarget = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    metal::BlitFramebufferDrawQuad quad;
    ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, blitTarget));

    const std::pair<const char*, std::function<void()>> restarts[] = {
        {"compute start", [&] { gfx->SetComputeProgram(program); }},
        {"buffer wait",
         [&] {
             gfx->SetComputeBufferForShader(buffers[0]->desc.computeID, 3, kShaderFragment, true);
             uint32_t word = 0;
             gfx->GetComputeBufferData(buffers[0], &word, sizeof(word), 0);
         }},
        {"counter copy", [&] { gfx->CopyComputeBufferCount(buffers[0], buffers[1], 0); }},
        {"texture copy", [&] { gfx->CopyTexture(sourceID, copyID); }},
        {"blit", [&] { metal::BlitFramebuffer(quad, *gfx, sourceID); }},
        {"flush", [&] { gfx->Flush(); }},
    };
    BindPassPrograms();
    for (const auto& restart : restarts)
    {
        SCOPED_TRACE(restart.first);
        RenderSurfaceBase* color = Color(W, H);
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        gfx->SetRenderTargets(setup);
        gfx->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
        gfx->SetViewport(RectT<int>(0, 0, W / 2, H));
        gfx->SetScissorRect(RectT<int>(0, 0, W, H / 2));
        restart.second();
        EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
        DrawCovering(0, 0, 1);
        gfx->Flush();
        std::vector<uint32_t> expected(W * H, kGreen);
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W / 2; ++x)
                expected[size_t(y * W + x)] = kBlue;
        EXPECT_EQ(expected, Texels(color));
        gfx->DisableScissor();
    }
    gfx->DestroyComputeProgram(program);
    for (GfxBuffer* buffer : buffers)
        gfx->DeleteBuffer(buffer);
}

// What each flag lets the drawn clear write: colour on every attachment,
// depth with the quad's (far) depth, stencil always with 0.
TEST_F(ClearMetalTest, DrawnClearWritesOnlyWhatItsFlagsName)
{
    const int W = 4, H = 4;
    struct Case
    {
        uint32_t flags;
        bool colour;
        float depth;
        uint8_t stencil;
    };
    // Reversed depth: the load-action clear to 0 stores 1, the far quad 0.
    const Case cases[] = {
        {kGfxClearDepth, false, 0.0f, 7},
        {kGfxClearStencil, false, 1.0f, 0},
        {kGfxClearAll, true, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        RenderSurfaceBase* colors[2] = {Color(W, H), Color(W, H)};
        RenderSurfaceBase* depth = Depth(W, H);
        GfxRenderTargetSetup setup;
        setup.color[0] = colors[0];
        setup.color[1] = colors[1];
        setup.colorCount = 2;
        setup.depth = depth;
        setup.colorLoadAction[0] = setup.colorLoadAction[1] = kGfxRTLoadActionLoad;
        setup.depthLoadAction = kGfxRTLoadActionLoad;
        gfx->SetRenderTargets(setup);
        gfx->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 0.0f, 7);
        ASSERT_NE(nullptr, gfx->GetRenderEncoder());
        // The asked-for depth and stencil values are not what is written.
        gfx->Clear(GfxClearFlags(c.flags), ColorRGBAf(1, 0, 0, 1), 0.5f, 5);
        gfx->Flush();

        for (RenderSurfaceBase* surface : colors)
            for (uint32_t texel : Texels(surface))
                ASSERT_EQ(c.colour ? kRed : kGreen, texel);
        DepthRenderSurfaceMetal* ds = static_cast<DepthRenderSurfaceMetal*>(depth);
        ASSERT_NE(nullptr, ds->stencilTexture);
        WaitForGPU();
        std::vector<float> depths(W * H, -1.0f);
        std::vector<uint8_t> stencils(W * H, 0xCD);
        ds->texture->getBytes(depths.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
        ds->stencilTexture->getBytes(stencils.data(), W, MTLRegionMake2D(0, 0, W, H), 0);
        for (int i = 0; i < W * H; ++i)
        {
            ASSERT_NEAR(c.depth, depths[size_t(i)], 1e-5f) << i;
            ASSERT_EQ(c.stencil, stencils[size_t(i)]) << i;
        }
        gfx->SetRenderTargets(GfxRenderTargetSetup());
    }
}
} // namespace
