#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Entries(const GfxDeviceRecording& device, const char* prefix)
{
    std::vector<std::string> out;
    for (const core::string& e : device.RecordOf(prefix))
        out.push_back(e.c_str());
    return out;
}

TEST(GfxDeviceStates, EqualDescriptionsShareOneObjectThatBeginsWithTheDescription)
{
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    GfxBlendState blend;
    memset(&blend, 0, sizeof(blend));
    blend.renderTargets[0] = GfxBlendState::RenderTarget{ 15, 5, 10, 1, 0, 0, 0, 0 };
    GfxBlendState same = blend;
    GfxBlendState other = blend;
    other.alphaToMask = 1;
    DeviceBlendState* a = device.CreateBlendState(blend);
    EXPECT_EQ(a, device.CreateBlendState(same));
    EXPECT_NE(a, device.CreateBlendState(other));
    EXPECT_EQ(0, memcmp(&a->sourceState, &blend, sizeof(blend)));

    const GfxDepthState lessEqual = { 1, 4 };
    const GfxDepthState always = { 0, 8 };
    DeviceDepthState* depth = device.CreateDepthState(lessEqual);
    EXPECT_EQ(depth, device.CreateDepthState(GfxDepthState{ 1, 4 }));
    EXPECT_NE(depth, device.CreateDepthState(always));

    GfxStencilState stencil;
    memset(&stencil, 0, sizeof(stencil));
    stencil.stencilEnable = 1;
    DeviceStencilState* s = device.CreateStencilState(stencil);
    EXPECT_EQ(s, device.CreateStencilState(stencil));
    GfxRasterState raster;
    memset(&raster, 0, sizeof(raster));
    raster.cullMode = 2;
    DeviceRasterState* r = device.CreateRasterState(raster);
    raster.slopeScaledDepthBias = 1.0f;
    EXPECT_NE(r, device.CreateRasterState(raster));

    device.ClearRecord();
    device.SetBlendState(a);
    device.SetDepthState(depth);
    device.SetStencilState(s, 3);
    device.SetRasterState(r);
    EXPECT_EQ((std::vector<std::string>{ "SetBlendState(15,5,10,0)", "SetDepthState(1,4)", "SetStencilState(1,3)",
                                         "SetRasterState(2,0)" }),
              Entries(device, "Set"));
}

TEST(GfxDeviceStates, ReadbackFillsOnlyTheDestinationRegionAndSharedPropertiesArriveCopied)
{
    GfxDeviceRecording device(kGfxRendererOpenGLES3x);
    Image image(4, 3, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(9, 9, 9, 9));
    EXPECT_TRUE(device.ReadbackImage(image, 10, 20, 2, 2, 1, 1));
    EXPECT_EQ((std::vector<std::string>{ "ReadbackImage(10,20,2,2,1,1)" }), Entries(device, "ReadbackImage"));
    const uint8_t black[4] = { 0, 0, 0, 255 };
    const uint8_t kept[4] = { 9, 9, 9, 9 };
    EXPECT_EQ(0, memcmp(kept, image.GetRowPtr(0) + 4, 4));
    EXPECT_EQ(0, memcmp(kept, image.GetRowPtr(1), 4));
    EXPECT_EQ(0, memcmp(black, image.GetRowPtr(1) + 4, 4));
    EXPECT_EQ(0, memcmp(black, image.GetRowPtr(2) + 8, 4));
    EXPECT_EQ(0, memcmp(kept, image.GetRowPtr(2) + 12, 4));

    // The sheet stays opaque to the device core: any address stands for one.
    static const int sheet = 0;
    device.SetShaderPropertiesShared(*reinterpret_cast<const ShaderPropertySheet*>(&sheet));
    EXPECT_EQ(1u, Entries(device, "SetShaderPropertiesCopied").size());
}
} // namespace
