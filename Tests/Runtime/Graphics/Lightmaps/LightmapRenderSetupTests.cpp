// What the render loops bind per object and per frame from the shared
// lightmap record: the lightmap keywords, the four lightmap textures by
// index (the empty record past the arrays), the decode vectors and the
// baked occlusion of lights and objects.
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Starts a recording graphics device and a lightmap record with two baked entries and one realtime
// entry. The tests call the setup functions on the shared pass context, then read the result back
// through Bound and Keyword.
class LightmapRenderSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.Start();
        m_Data = new SharedLightmapSettingsData(kMemTempAlloc);
        // The ids tell where a binding came from: the last digit is the texture within an entry (1
        // lightmap, 2 directional, 3 shadow mask), the tens digit is the baked entry, and 201 to
        // 203 are realtime. An id of 0 means no texture.
        const LightmapIDData baked[2] = {{TextureID(101), TextureID(102), TextureID(103)},
                                         {TextureID(111), TextureID(112), TextureID(113)}};
        const RealtimeLightmapIDData realtime[1] = {{TextureID(201), TextureID(202), TextureID(203)}};
        m_Data->SetLightmapIDs(baked, 2);
        m_Data->SetRealtimeLightmapIDs(realtime, 1);
    }
    void TearDown() override
    {
        // The test owns the record and frees it while the device is still running; the pass
        // context is cleaned up last.
        delete m_Data;
        m_Device.TearDown();
        ShaderPassContextCleanup();
    }
    uint32_t Bound(int index) const
    {
        // Built-in textures are stored in the device's parameter values, which are viewed here as
        // TexEnv to reach the texture id.
        const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        const Lumaq::TexEnv* binding = reinterpret_cast<const Lumaq::TexEnv*>(&values.texEnvs[index]);
        return binding->textureID.m_ID;
    }
    bool Keyword(const char* name) const { return g_SharedPassContext->keywords.IsEnabled(keywords::Create(name)); }
    CameraRecordingDevice m_Device;
    SharedLightmapSettingsData* m_Data = nullptr;
};
} // namespace

TEST_F(LightmapRenderSetupTest, KeywordsAndTexturesFollowTheIndicesAndTheMode)
{
    // The slots are used by number below, so their names are checked first. If the table were
    // reordered, the test would stop here and not fail later with puzzling ids.
    ASSERT_STREQ("vorla_Lightmap", GetBuiltinTexEnvParamName(10));
    ASSERT_STREQ("vorla_LightmapInd", GetBuiltinTexEnvParamName(11));
    ASSERT_STREQ("vorla_DynamicLightmap", GetBuiltinTexEnvParamName(13));
    ASSERT_STREQ("vorla_DynamicDirectionality", GetBuiltinTexEnvParamName(14));
    struct Case
    {
        const char* what;
        int mode, legacy;
        // The first index picks the baked entry and the second the realtime one; 0xFFFF and 0xFFFE
        // mean no lightmap. An index past the arrays, such as 7, still turns the keyword on but
        // binds id 0.
        LightmapIndices indices;
        // The directional keyword needs mode 1, legacy mode 1 and at least one lightmap: the cases
        // vary these one by one.
        bool directional, baked, realtime;
        uint32_t lightmap, indirect, dynamic, directionality;
    } cases[] = {
        {"directional, second lightmap", 1, 1, {1, 0}, true, true, true, 111, 112, 201, 202},
        {"non-directional: no directionality", 0, 1, {0, 0}, false, true, true, 101, 102, 201, 0},
        {"legacy mode 2: no directional keyword", 1, 2, {0, 0xFFFF}, false, true, false, 101, 102, 0, 0},
        {"past the arrays: the empty records", 1, 1, {7, 3}, true, true, true, 0, 0, 0, 0},
        {"no lightmaps at all", 1, 1, {0xFFFE, 0xFFFF}, false, false, false, 0, 0, 0, 0},
        {"realtime only", 1, 1, {0xFFFF, 0}, true, false, true, 0, 0, 201, 202},
    };
    for (const Case& c : cases)
    {
        m_Data->lightmapsMode = c.mode;
        m_Data->legacyMode = c.legacy;
        GfxDevice& device = GetGfxDevice();
        // Clears the four slots before each case. An id left by the previous case could otherwise
        // pass for a fresh binding, or hide that nothing was bound.
        for (int index : {10, 11, 13, 14})
        {
            Lumaq::FastPropertyName name;
            // A built-in slot is named by the built-in marker bits plus its index, so no name
            // lookup takes place.
            name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(index));
            Lumaq::TexEnv* binding = reinterpret_cast<Lumaq::TexEnv*>(&device.GetBuiltinParamValues().texEnvs[index]);
            binding->SetTextureInfo(TextureID(), kTexDim2D, 0, 0, name);
        }
        SetupObjectLightmaps(m_Data, c.indices, *g_SharedPassContext);
        EXPECT_EQ(c.directional, Keyword("DIRLIGHTMAP_COMBINED")) << c.what;
        EXPECT_EQ(c.baked, Keyword("LIGHTMAP_ON")) << c.what;
        EXPECT_EQ(c.realtime, Keyword("DYNAMICLIGHTMAP_ON")) << c.what;
        EXPECT_EQ(c.lightmap, Bound(10)) << c.what;
        EXPECT_EQ(c.indirect, Bound(11)) << c.what;
        EXPECT_EQ(c.dynamic, Bound(13)) << c.what;
        EXPECT_EQ(c.directionality, Bound(14)) << c.what;
    }
    // Without a record: keywords by the indices, nothing bound.
    SetupObjectLightmaps(nullptr, {0, 0xFFFF}, *g_SharedPassContext);
    EXPECT_TRUE(Keyword("LIGHTMAP_ON"));
    // The last case left this keyword on, so the call without a record must have turned it off.
    EXPECT_FALSE(Keyword("DIRLIGHTMAP_COMBINED"));
    // With the record, baked index 0 would have bound 101.
    EXPECT_EQ(0u, Bound(10));
}

TEST_F(LightmapRenderSetupTest, DecodeVectorsGoToThePassProperties)
{
    // The two vectors differ in y and w, so swapping the lightmap and the realtime lightmap would
    // show.
    SetupLightmaps(Vector4f(5, 1, 0, 1), Vector4f(5, 0.45454547f, 0, 0), *g_SharedPassContext);
    const ShaderPropertySheet& properties = g_SharedPassContext->properties;
    const int decode = properties.FindVectorPropertyIndex(Lumaq::FastPropertyName("vorla_Lightmap_HDR"));
    const int realtime = properties.FindVectorPropertyIndex(Lumaq::FastPropertyName("vorla_DynamicLightmap_HDR"));
    // The indices must be valid before they are used to read the values below.
    ASSERT_GE(decode, 0);
    ASSERT_GE(realtime, 0);
    EXPECT_EQ(Vector4f(5, 1, 0, 1), properties.GetVectorValueInsRGBSpace(decode));
    EXPECT_EQ(Vector4f(5, 0.45454547f, 0, 0), properties.GetVectorValueInsRGBSpace(realtime));
}

TEST_F(LightmapRenderSetupTest, BakedOcclusionFollowsTheLightsBakeTypeAndMixedMode)
{
    ASSERT_STREQ("vorla_OcclusionMaskSelector", GetBuiltinVectorParamName(46));
    ASSERT_STREQ("vorla_ShadowMask", GetBuiltinTexEnvParamName(12));
    // The white texture stands in when no shadow mask applies, so the built-in textures must exist
    // before its id is read and before the first setup call.
    builtintex::GenerateBuiltinTextures();
    const uint32_t white = builtintex::GetWhiteTexture()->GetTextureID().m_ID;
    SharedLightData light(kMemTempAlloc);
    ActiveLight active;
    // The active light only points to the light data, so changing the light in the loop is enough
    // for each case to take effect.
    active.lightData = &light;
    light.type = kLightPoint;
    struct Case
    {
        const char* what;
        bool baked;
        int bakeType, mixedMode, channel;
        bool mixing;
        LightmapIndices indices;
        // The selector has a 1 in the component of the light's mask channel: channel 2 gives (0,
        // 0, 1, 0). Where no mask is used it stays (1, 0, 0, 0), even for the subtractive light
        // with channel 3.
        Vector4f selector;
        // The shadow-mask keyword needs a baked light of the mixed type in shadow-mask mode.
        // Shadow mixing needs the mixing flag and a baked light, which is why the realtime case
        // has it off although the flag is set.
        bool shadowmask, shadowMixing;
        // Expected texture id of the mask; 0 stands for the white texture.
        uint32_t mask;
    } cases[] = {
        {"mixed shadow-mask light, channel 2", true, kLightmapBakeMixed, kMixedLightingShadowmask, 2, true, {1, 0xFFFF},
         {0, 0, 1, 0}, true, true, 113},
        {"the same without mixing", true, kLightmapBakeMixed, kMixedLightingShadowmask, 2, false, {0, 0xFFFF},
         {0, 0, 1, 0}, true, false, 103},
        {"mask past the arrays: white", true, kLightmapBakeMixed, kMixedLightingShadowmask, 0, true, {9, 0xFFFF},
         {1, 0, 0, 0}, true, true, 0},
        {"subtractive: direct light baked", true, kLightmapBakeMixed, kMixedLightingSubtractive, 3, true, {0, 0xFFFF},
         {1, 0, 0, 0}, false, true, 0},
        {"fully baked", true, kLightmapBakeBaked, kMixedLightingShadowmask, -1, true, {0, 0xFFFF}, {1, 0, 0, 0},
         false, true, 0},
        {"realtime", false, kLightmapBakeMixed, kMixedLightingShadowmask, -1, true, {0, 0xFFFF}, {1, 0, 0, 0}, false,
         false, 0},
    };
    for (const Case& c : cases)
    {
        light.isBaked = c.baked;
        light.lightmapBakeType = c.bakeType;
        light.mixedLightingMode = c.mixedMode;
        active.occlusionMaskChannel = c.channel;
        SetupObjectBakedOcclusion(c.mixing, &active, m_Data, c.indices, *g_SharedPassContext);
        // The selector goes to a built-in vector of the device, while both keywords live in the
        // pass context.
        EXPECT_EQ(c.selector, GetGfxDevice().GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(46)))
            << c.what;
        EXPECT_EQ(c.shadowmask, Keyword("SHADOWS_SHADOWMASK")) << c.what;
        EXPECT_EQ(c.shadowMixing, Keyword("LIGHTMAP_SHADOW_MIXING")) << c.what;
        EXPECT_EQ(c.mask != 0 ? c.mask : white, Bound(12)) << c.what;
    }
    // The G-buffer's own use: the mask by the flag alone; no light turns the keyword off.
    SetupBakedOcclusionForGeometry(true, m_Data, {0, 0xFFFF}, *g_SharedPassContext);
    // No light is passed to the geometry call, yet the mask of baked entry 0 is bound.
    EXPECT_EQ(103u, Bound(12));
    SetupObjectBakedOcclusion(true, nullptr, m_Data, {0, 0xFFFF}, *g_SharedPassContext);
    EXPECT_FALSE(Keyword("SHADOWS_SHADOWMASK"));
    // Runs after the last check that compares against the built-in white texture and before
    // TearDown stops the device.
    builtintex::CleanupBuiltinTextures();
}
