// The blit quad on the stand-in: fitted pictures against numpy's letterbox,
// one pipeline state per target format, slices and levels through views,
// and the blit source's checks against glslang.
#include "Runtime/GfxDevice/metal/BlitMetal.h"

#include "Platform/Metal/Metal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalDeviceTestKit.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace mtl;

namespace
{
class BlitMetalTest : public MetalDeviceDrawTest
{
};

// What numpy makes of a fitted blit: the source's aspect centred, sampled
// bilinearly with clamped edges, opaque black around it. Prints the largest
// difference inside the picture and the bar pixels that are not black.
const char* kLetterboxPython = R"(
import numpy as np, sys
sw, sh, dw, dh = map(int, sys.argv[1:5])
src = np.fromfile('source.bin', np.uint8).reshape(sh, sw, 4).astype(np.float64)
out = np.fromfile('target.bin', np.uint8).reshape(dh, dw, 4)[..., [2, 1, 0, 3]].astype(np.int64)
if sw * dh < sh * dw:
    w, h = sw * dh // sh, dh
else:
    w, h = dw, sh * dw // sw
x, y = (dw - w) // 2, (dh - h) // 2
ys, xs = np.mgrid[0:h, 0:w]
u = (xs + 0.5) / w * sw - 0.5
v = (ys + 0.5) / h * sh - 0.5
x0, y0 = np.floor(u).astype(int), np.floor(v).astype(int)
fx, fy = (u - x0)[..., None], (v - y0)[..., None]
def at(yy, xx):
    return src[np.clip(yy, 0, sh - 1), np.clip(xx, 0, sw - 1)]
pic = (at(y0, x0) * (1 - fx) * (1 - fy) + at(y0, x0 + 1) * fx * (1 - fy) +
       at(y0 + 1, x0) * (1 - fx) * fy + at(y0 + 1, x0 + 1) * fx * fy)
diff = np.abs(out[y:y + h, x:x + w] - np.rint(pic)).max()
bars = np.ones((dh, dw), bool)
bars[y:y + h, x:x + w] = False
wrong = int((out[bars] != [0, 0, 0, 255]).any(-1).sum())
print(int(diff), wrong, int(bars.sum()))
)";

TEST_F(BlitMetalTest, FitCentresTheSourceOnOpaqueBlackAsNumpyDoes)
{
    struct Case
    {
        int sw, sh, dw, dh, bars;
    };
    // 4:3 onto 16:9 (bars left and right), onto 2:3 (above and below), and
    // an equal aspect ratio (no bars, the whole target drawn).
    const Case cases[] = {{40, 30, 64, 36, 16 * 36}, {40, 30, 32, 48, 24 * 32}, {20, 15, 64, 48, 0}};
    metal::BlitFramebufferDrawQuad quad;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " onto " << c.dw << "x" << c.dh);
        TextureID sourceID;
        MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, c.sw, c.sh, 1, MTLTextureType2D, 1,
                                        MTLTextureUsageShaderRead, &sourceID);
        MTLTexture* target = NewTexture(MTLPixelFormatBGRA8Unorm, c.dw, c.dh);
        const std::vector<uint8_t> pixels = Pattern(size_t(c.sw * c.sh * 4), uint32_t(c.dw));
        Fill(source, 0, 0, pixels);
        Fill(target, 0, 0, std::vector<uint8_t>(size_t(c.dw * c.dh * 4), 0x80));
        ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, target));
        metal::BlitFramebuffer(quad, *gfx, sourceID);
        EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
        WriteFile("source.bin", pixels);
        WriteFile("target.bin", Read(target));
        std::ostringstream args;
        args << c.sw << " " << c.sh << " " << c.dw << " " << c.dh;
        std::istringstream result(Numpy(std::string("import sys\nsys.argv[1:] = '") + args.str() +
                                        "'.split()\n" + kLetterboxPython));
        int diff = -1, wrong = -1, bars = -1;
        result >> diff >> wrong >> bars;
        EXPECT_LE(diff, 2) << result.str();
        EXPECT_GE(diff, 0) << result.str();
        EXPECT_EQ(0, wrong) << result.str();
        EXPECT_EQ(c.bars, bars);
    }
}

// Targets of one pixel format share a pipeline state; another format makes
// its own.
TEST_F(BlitMetalTest, OnePipelineStatePerTargetFormat)
{
    metal::BlitFramebufferDrawQuad quad;
    MTLTexture* first = NewTexture(MTLPixelFormatBGRA8Unorm, 8, 8);
    MTLTexture* second = NewTexture(MTLPixelFormatBGRA8Unorm, 16, 4);
    MTLTexture* other = NewTexture(MTLPixelFormatRGBA16Float, 8, 8);
    ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, first));
    StrongRef<MTLRenderPipelineState> shared(quad.pipelineState);
    ASSERT_TRUE(shared);
    EXPECT_STREQ("Final Blit", shared->label());
    ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, second));
    EXPECT_EQ(shared.get(), quad.pipelineState);
    EXPECT_EQ(second, quad.targetTexture);
    ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, other));
    ASSERT_NE(nullptr, quad.pipelineState);
    EXPECT_NE(shared.get(), quad.pipelineState);
    EXPECT_EQ(other, quad.targetTexture);
}

// A slice or level other than 0 is read through a 2D view of it; without
// views the blit is skipped with its message and the target keeps its bytes.
TEST_F(BlitMetalTest, SlicesAndLevelsNeedTextureViews)
{
    const int W = 8, H = 8;
    MTLTexture* array = NewTexture(MTLPixelFormatRGBA8Unorm, W, H, 2, MTLTextureType2DArray, 2);
    std::vector<uint8_t> levels[2][2];
    for (int slice = 0; slice < 2; ++slice)
        for (int level = 0; level < 2; ++level)
        {
            levels[slice][level] = Pattern(size_t((W >> level) * (H >> level) * 4), uint32_t(slice * 2 + level));
            Fill(array, level, slice, levels[slice][level]);
        }
    struct Case
    {
        int slice, level;
    };
    const Case cases[] = {{1, 0}, {0, 1}, {1, 1}};
    metal::BlitFramebufferDrawQuad quad;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "slice " << c.slice << " level " << c.level);
        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, W >> c.level, H >> c.level);
        const std::vector<uint8_t> before(size_t((W >> c.level) * (H >> c.level) * 4), 0x5A);
        Fill(target, 0, 0, before);
        ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, target));

        // An older runtime: textures without views, as the capabilities see it.
        MTLClass* textureClass = MTLBundle::FrameworkBundle()->classNamed("MTLTexture");
        textureClass->removeSelector("newTextureViewWithPixelFormat:textureType:levels:slices:");
        InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
        textureClass->resetSelectors();
        ASSERT_FALSE(GetGraphicsCaps().metal.hasTextureViews);
        {
            LogCapture log;
            metal::BlitFramebufferAtSliceAndLevel(quad, *gfx, array, c.slice, c.level, 0, 0, false);
            EXPECT_EQ("Metal: device doesn't support creating texture view with specific slice and level, skipping "
                      "blit\n",
                      log.Text());
        }
        EXPECT_EQ(before, Read(target));

        // Same size: every texel is sampled at its centre.
        InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
        ASSERT_TRUE(GetGraphicsCaps().metal.hasTextureViews);
        metal::BlitFramebufferAtSliceAndLevel(quad, *gfx, array, c.slice, c.level, 0, 0, false);
        EXPECT_EQ(levels[c.slice][c.level], Read(target));
    }
}

// A target format the device cannot render makes no pipeline state (logged
// with the error's texts); a blit without one still ends its pass, whose
// clear happens, and draws nothing.
TEST_F(BlitMetalTest, WithoutAPipelineStateThePassEndsUndrawn)
{
    {
        MTLTexture* blocks =
            NewTexture(MTLPixelFormatPVRTC_RGBA_4BPP, 16, 16, 1, MTLTextureType2D, 1, MTLTextureUsageShaderRead);
        ASSERT_NE(nullptr, blocks);
        metal::BlitFramebufferDrawQuad failed;
        LogCapture log;
        EXPECT_TRUE(metal::InitializeBlitFramebuffer(failed, blocks));
        EXPECT_EQ(nullptr, failed.pipelineState);
        EXPECT_EQ(blocks, failed.targetTexture);
        EXPECT_EQ(0u, log.Text().find("Metal: Error creating pipeline state: Render pipeline state creation failed\n"
                                      "colour attachment 0 has a pixel format this device cannot render"))
            << log.Text();
    }

    TextureID sourceID;
    MTLTexture* source =
        NewTexture(MTLPixelFormatRGBA8Unorm, 4, 3, 1, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &sourceID);
    Fill(source, 0, 0, std::vector<uint8_t>(4 * 3 * 4, 0xFF));
    MTLTexture* target = NewTexture(MTLPixelFormatBGRA8Unorm, 16, 9);
    Fill(target, 0, 0, std::vector<uint8_t>(16 * 9 * 4, 0x80));
    metal::BlitFramebufferDrawQuad quad;
    ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, target));
    Release(quad.pipelineState);
    quad.pipelineState = nullptr;
    metal::BlitFramebuffer(quad, *gfx, sourceID);
    EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
    const std::vector<uint8_t> pixels = Read(target);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(0xFF000000u, uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 | uint32_t(pixels[i + 2]) << 16 |
                                   uint32_t(pixels[i + 3]) << 24)
            << "texel " << i / 4;
}

// Only a fitted picture that leaves bars clears: an equal aspect ratio, or
// no fit, loads nothing (on the stand-in a don't-care load leaves the bytes),
// so with the pipeline state dropped the target keeps what it held.
TEST_F(BlitMetalTest, OnlyBarsMakeThePassClear)
{
    struct Case
    {
        int sw, sh, dw, dh;
        bool fit;
    };
    const Case cases[] = {{32, 18, 64, 36, true}, {40, 30, 64, 36, false}};
    metal::BlitFramebufferDrawQuad quad;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " onto " << c.dw << "x" << c.dh << " fit " << c.fit);
        MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, c.sw, c.sh);
        Fill(source, 0, 0, std::vector<uint8_t>(size_t(c.sw * c.sh * 4), 0xFF));
        MTLTexture* target = NewTexture(MTLPixelFormatBGRA8Unorm, c.dw, c.dh);
        const std::vector<uint8_t> before = Pattern(size_t(c.dw * c.dh * 4), 7);
        Fill(target, 0, 0, before);
        ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, target));
        StrongRef<MTLRenderPipelineState> kept(quad.pipelineState);
        Release(quad.pipelineState);
        quad.pipelineState = nullptr;
        metal::BlitFramebufferAtSliceAndLevel(quad, *gfx, source, 0, 0, 0, 0, c.fit);
        EXPECT_EQ(before, Read(target));
        // Drawn: the whole target is the source's white.
        quad.pipelineState = kept.get();
        Retain(quad.pipelineState);
        metal::BlitFramebufferAtSliceAndLevel(quad, *gfx, source, 0, 0, 0, 0, c.fit);
        EXPECT_EQ(std::vector<uint8_t>(before.size(), 0xFF), Read(target));
    }
}

// A picture drawn at the source's own size, texel for texel (the screen-sized
// final blit), comes out as the source's bytes: the linear sampler hits texel
// centres and blurs nothing.
TEST_F(BlitMetalTest, SameSizeBlitReproducesTheSourceExactly)
{
    metal::BlitFramebufferDrawQuad quad;
    for (const std::pair<int, int>& size : {std::pair<int, int>{37, 23}, {1125, 2436}})
    {
        const int w = size.first, h = size.second;
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        TextureID id;
        MTLTexture* source =
            NewTexture(MTLPixelFormatBGRA8Unorm, w, h, 1, MTLTextureType2D, 1, MTLTextureUsageShaderRead, &id);
        const std::vector<uint8_t> bytes = Pattern(size_t(w) * h * 4, 11);
        Fill(source, 0, 0, bytes);
        MTLTexture* target = NewTexture(MTLPixelFormatBGRA8Unorm, w, h);
        ASSERT_TRUE(metal::InitializeBlitFramebuffer(quad, target));
        metal::BlitFramebuffer(quad, *gfx, id);
        EXPECT_TRUE(bytes == Read(target));
    }
}
} // namespace
