// The drawn clear on the stand-in: a pass not yet begun clears by load
// action, an open one draws the clear quad and goes on; which attachments
// the drawn clear writes, read back.
#include "Runtime/GfxDevice/metal/ClearMetal.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Platform/Metal/Metal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mtl;

namespace
{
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
    RenderSurfaceBase* Color(int width, int height)
    {
        surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                         kRTFormatARGB32, 0));
        return surfaces.back().object;
    }
    RenderSurfaceBase* Depth(int width, int height)
    {
        surfaces.push_back(gfx->CreateRenderDepthSurface(gfx->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                         kDepthFormatMin24bits_Stencil, 0));
        return surfaces.back().object;
    }
    static MTLTexture* TextureOf(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface)->texture; }
    // BGRA8 texels as 0xAARRGGBB.
    std::vector<uint32_t> Texels(RenderSurfaceBase* surface)
    {
        const std::vector<uint8_t> bytes = Read(TextureOf(surface));
        std::vector<uint32_t> texels(bytes.size() / 4);
        std::memcpy(texels.data(), bytes.data(), bytes.size());
        return texels;
    }
};

const uint32_t kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

TEST_F(ClearMetalTest, OpenPassDrawsTheClearAndGoesOn)
{
    const int W = 8, H = 8;
    RenderSurfaceBase* color = Color(W, H);
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.colorLoadAction[0] = kGfxRTLoadActionLoad;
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
