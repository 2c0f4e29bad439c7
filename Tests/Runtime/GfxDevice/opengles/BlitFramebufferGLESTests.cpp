// The blit by drawing one triangle over the viewport, on llvmpipe.

#include "Tests/Runtime/GfxDevice/opengles/GLESDeviceTextureTest.h"

#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/Math/Rect.h"

#include <cmath>

namespace
{
class BlitFramebufferGLESTest : public GLESDeviceTextureTest
{
protected:
    // A 4 x 4 texture: left half (128, 64, 32, 64), right half (0, 255, 0, 255).
    TextureID MakeSource()
    {
        const TextureID id = NewTextureID();
        std::vector<uint8_t> texels(4 * 4 * 4);
        for (int i = 0; i < 16; ++i)
        {
            const bool left = i % 4 < 2;
            const uint8_t texel[4] = { uint8_t(left ? 128 : 0), uint8_t(left ? 64 : 255), uint8_t(left ? 32 : 0),
                                       uint8_t(left ? 64 : 255) };
            std::copy_n(texel, 4, &texels[i * 4]);
        }
        m_Device->UploadTexture2D(id, kTexDim2D, texels.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
        return id;
    }

    // Blits into a fresh 4 x 4 RGBA8 target and reads it back.
    std::vector<uint8_t> Blit(BlitFramebufferDrawQuad& quad, TextureID source, bool region)
    {
        const TextureID target = NewTextureID();
        const std::vector<uint8_t> zeros(64, 0);
        m_Device->UploadTexture2D(target, kTexDim2D, zeros.data(), 64, 4, 4, kFormatRGBA8_UNorm, 1, 0);
        gl::Handle framebuffer = AttachColor(gles::QueryTexture(target)->texture, GL_TEXTURE_2D, 0, 0);
        // What the device's viewport and raster state give once they reach GL.
        Api().glViewport(0, 0, 4, 4);
        Api().SetCullMode(0);
        if (region)
            gles::BlitFramebuffer(quad, *m_Device, 4, 4, source, 2, 0, 2, 4, 0, 0, 4, 4);
        else
            gles::BlitFramebuffer(quad, *m_Device, source);
        EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<uint8_t> pixels(64);
        Api().glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        Release(framebuffer);
        return pixels;
    }
};

TEST_F(BlitFramebufferGLESTest, AlphaModeAndSRGBConversionShapeTheOutput)
{
    const TextureID source = MakeSource();
    const double linear = 128.0 / 255.0;
    const int srgb = static_cast<int>(std::lround((1.055 * std::pow(linear, 0.41666) - 0.055) * 255.0));
    ASSERT_NEAR(srgb / 255.0, 0.735, 0.003);

    struct Case
    {
        BlitFramebufferAlphaMode alpha;
        BlitFramebufferColorSpaceConversion conversion;
        int red, alphaOut;
    };
    const Case cases[] = {
        { kBlitFramebufferAlphaOpaque, kBlitFramebufferColorSpaceNone, 128, 255 },
        { kBlitFramebufferAlphaFromTexture, kBlitFramebufferColorSpaceNone, 128, 64 },
        { kBlitFramebufferAlphaOpaque, kBlitFramebufferLinearToSRGB, srgb, 255 },
        { kBlitFramebufferAlphaFromTexture, kBlitFramebufferLinearToSRGB, srgb, 64 },
    };
    for (const Case& c : cases)
    {
        BlitFramebufferDrawQuad quad;
        ASSERT_TRUE(gles::InitializeBlitFramebuffer(quad, c.alpha, c.conversion));
        EXPECT_NE(quad.vertexBuffer, 0u);
        EXPECT_NE(quad.indexBuffer, 0u);
        ASSERT_NE(quad.depthState, nullptr);
        EXPECT_EQ(quad.depthState->sourceState.depthWrite, 0);
        EXPECT_EQ(quad.blendState->sourceState.renderTargets[0].writeMask, 15);
        const GLuint program = quad.program;
        EXPECT_TRUE(gles::InitializeBlitFramebuffer(quad, c.alpha, c.conversion));
        EXPECT_EQ(quad.program, program) << "built once";

        const std::vector<uint8_t> pixels = Blit(quad, source, false);
        EXPECT_NEAR(pixels[0], c.red, 1) << c.alpha << c.conversion;
        EXPECT_EQ(pixels[3], c.alphaOut) << c.alpha << c.conversion;
        EXPECT_EQ(pixels[3 * 4 + 1], 255) << "the right half is green";
        gles::UninitializeBlitFramebuffer(quad);
        EXPECT_EQ(quad.program, 0u);
        EXPECT_EQ(quad.depthState, nullptr);
    }
}

TEST_F(BlitFramebufferGLESTest, ASourceRectangleFillsTheDestinationAndTheViewportComesBack)
{
    const TextureID source = MakeSource();
    BlitFramebufferDrawQuad quad;
    ASSERT_TRUE(gles::InitializeBlitFramebuffer(quad, kBlitFramebufferAlphaFromTexture, kBlitFramebufferColorSpaceNone));
    m_Device->SetViewport(RectT<int>(1, 2, 30, 40));
    m_Device->SetScissorRect(RectT<int>(3, 4, 5, 6));
    const std::vector<uint8_t> pixels = Blit(quad, source, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i * 4 + 1], 255) << "only the right half was sampled: " << i;
    EXPECT_EQ(m_Device->GetViewport(), RectT<int>(1, 2, 30, 40));
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(m_Device->GetScissorRect(), RectT<int>(3, 4, 5, 6));
    gles::UninitializeBlitFramebuffer(quad);
}
} // namespace
