#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextureFormatSupport, CompressedFormatsTheDeviceLacksAreDecoded)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved[3] = { caps.supportsTextureFormat[kTexFormatETC2_RGBA8], caps.supportsTextureFormat[kTexFormatPVRTC_RGB4],
                            caps.supportsTextureFormat[kTexFormatRGBA32] };
    caps.supportsTextureFormat[kTexFormatETC2_RGBA8] = true;
    caps.supportsTextureFormat[kTexFormatPVRTC_RGB4] = false;
    caps.supportsTextureFormat[kTexFormatRGBA32] = false;
    EXPECT_FALSE(NeedToDecompressTextureFormat(kTexFormatETC2_RGBA8));
    EXPECT_TRUE(NeedToDecompressTextureFormat(kTexFormatPVRTC_RGB4));
    EXPECT_TRUE(NeedToDecompressTextureFormat(kTexFormatETC2_RGBA8Crunched));
    // Only compressed formats are ever decoded.
    EXPECT_FALSE(NeedToDecompressTextureFormat(kTexFormatRGBA32));
    EXPECT_FALSE(NeedToDecompressTextureFormat(kTexFormatETC_RGB4_3DS));
    caps.supportsTextureFormat[kTexFormatETC2_RGBA8] = saved[0];
    caps.supportsTextureFormat[kTexFormatPVRTC_RGB4] = saved[1];
    caps.supportsTextureFormat[kTexFormatRGBA32] = saved[2];
}

TEST(TextureFormatSupport, ReadPixelsFormatsByRenderer)
{
    EXPECT_TRUE(IsSupportedReadPixelsFormat(kTexFormatAlpha8, kGfxRendererMetal));
    EXPECT_TRUE(IsSupportedReadPixelsFormat(kTexFormatAlpha8, kGfxRendererOpenGLES3x));
    EXPECT_FALSE(IsSupportedReadPixelsFormat(kTexFormatAlpha8, kGfxRendererOpenGLCore));
    EXPECT_FALSE(IsSupportedReadPixelsFormat(kTexFormatAlpha8, kGfxRendererNull));
    for (TextureFormat f : { kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatARGBFloat, kTexFormatRGBAHalf, kTexFormatRGBAFloat })
        EXPECT_TRUE(IsSupportedReadPixelsFormat(f, kGfxRendererOpenGLCore)) << f;
    EXPECT_FALSE(IsSupportedReadPixelsFormat(kTexFormatRGB565, kGfxRendererOpenGLES3x));
    EXPECT_FALSE(IsSupportedReadPixelsFormat(kTexFormatBGRA32, kGfxRendererMetal));
}
} // namespace
