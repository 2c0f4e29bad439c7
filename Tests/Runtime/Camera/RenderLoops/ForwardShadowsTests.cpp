/*
 * Checks which lights get a shadow map, which shader values and keywords a map sets, and when a
 * cached map replaces a new render. The first test calls PutAdditionalShadowLight directly and
 * inspects the list it fills. The loop tests need a ForwardShaderRenderLoop, which is built on the
 * context of m_Loop and must be released before that context is cleaned up. Shader constants are
 * read back from the device's built-in values, while textures and keywords are read from a local
 * pass context. Map IDs such as 7 and 9 are plain numbers with no texture behind them.
 */
#include "Runtime/Camera/RenderLoops/ForwardShadows.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

#include <gtest/gtest.h>

using namespace renderlooptests;

namespace
{
// Looks a built-in vector up by its shader name. An unknown name gives -99 in each component, so a
// comparison with an expected value fails instead of reading the device with index -1.
Vector4f BuiltinVector(const char* name)
{
    int index = -1;
    if (!IsVectorBuiltinParam(name, &index))
        return Vector4f(-99, -99, -99, -99);
    return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(index));
}

// A light with hard shadows at a given position, together with the shared data it points to. It
// owns one reference to the data and releases it when destroyed, so it must outlive any map that
// lists its light and must not be copied.
struct LightRecord
{
    LightRecord(LightType type, const Vector3f& position, float range)
    {
        data->type = type;
        data->range = range;
        data->shadowType = kShadowHard;
        data->localToWorld.SetTranslate(position);
        light.lightData = data;
    }
    ~LightRecord() { data->Release(); }
    // The initializer runs before the constructor's body, so the body can already write through
    // the pointer.
    SharedLightData* data = VORLA_NEW(SharedLightData, kMemTempAlloc)(kMemTempAlloc);
    ActiveLight light;
};

// A local light is left out once its nearest point lies beyond the shadow
// distance; a light lit by several receivers is listed once with their union.
TEST(ForwardShadows, AdditionalLightsByDistanceAndOncePerLight)
{
    const Matrix4x4f worldToCamera = [] {
        Matrix4x4f m;
        m.SetScale(Vector3f(1, 1, -1)); // the camera looks down +z
        return m;
    }();
    struct Case
    {
        LightType type;
        float z, range;
        bool listed;
    } cases[] = {
        {kLightSpot, 25.0f, 4.0f, false},     // 25 - 4 > 20
        {kLightSpot, 23.0f, 4.0f, true},      // 23 - 4 < 20
        {kLightPoint, 30.0f, 5.0f, false},
        {kLightDirectional, 500.0f, 1.0f, true},
    };
    // The light's range is subtracted from its depth before the comparison with the distance of
    // 20: the point light at 30 with range 5 reaches only to 25 and is left out. A directional
    // light is listed wherever it stands.
    for (const Case& c : cases)
    {
        LightRecord record(c.type, Vector3f(0, 0, c.z), c.range);
        dynamic_array<ForwardShadowMap> maps(kMemTempAlloc);
        PutAdditionalShadowLight(AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), record.light, worldToCamera, 20.0f, maps);
        EXPECT_EQ(maps.size(), c.listed ? 1u : 0u) << c.type << " at " << c.z;
    }

    LightRecord spot(kLightSpot, Vector3f(0, 2, 5), 6.0f);
    dynamic_array<ForwardShadowMap> maps(kMemTempAlloc);
    // The first box spans (-3, -1, 4) to (-1, 1, 6) and the second (2.5, -0.5, 7.5) to (3.5, 0.5,
    // 8.5). Their union is checked below.
    PutAdditionalShadowLight(AABB(Vector3f(-2, 0, 5), Vector3f(1, 1, 1)), spot.light, worldToCamera, 20.0f, maps);
    PutAdditionalShadowLight(AABB(Vector3f(3, 0, 8), Vector3f(0.5f, 0.5f, 0.5f)), spot.light, worldToCamera, 20.0f, maps);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].light, &spot.light);
    EXPECT_EQ(maps[0].receiverBounds.m_Min, Vector3f(-3, -1, 4));
    EXPECT_EQ(maps[0].receiverBounds.m_Max, Vector3f(3.5f, 1, 8.5f));
    // Listing a light only gathers its receivers; no shadow job is attached at this step.
    EXPECT_EQ(maps[0].shadowJob, nullptr);
}

class ForwardShadowsLoopTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // Fills m_Loop->context, which the next line dereferences, so the two steps cannot be
        // swapped.
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        m_Forward = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(*m_Loop->context);
    }
    void TearDown() override
    {
        // Released first because the loop was built on the context that the next call cleans up.
        m_Forward->Release();
        CleanupAfterRenderLoop(*m_Loop);
        RenderLoopTest::TearDown();
    }
    ForwardShaderRenderLoop* m_Forward = nullptr;
};

// Half a texel in each direction of the map's size; no texture, no shadows.
TEST_F(ForwardShadowsLoopTest, ShadowOffsetsAreHalfATexelOfTheMap)
{
    LightRecord point(kLightPoint, Vector3f(1, 2, 3), 10.0f);
    ShaderPassContext pass(kMemTempAlloc);
    // A default TextureRef stands for a light without a map, and the call reports that by
    // returning false.
    EXPECT_FALSE(m_Forward->SetLightShadowProps(*point.data, TextureRef(), Matrix4x4f::identity, pass));
    TextureRef map;
    map.textureID = TextureID(7);
    map.width = 1024;
    map.height = 512;
    ASSERT_TRUE(m_Forward->SetLightShadowProps(*point.data, map, Matrix4x4f::identity, pass));
    // Half a texel is 0.5 / 1024 = 1/2048 across and 0.5 / 512 = 1/1024 down. The unequal sides
    // would show up a swap of width and height.
    EXPECT_EQ(BuiltinVector("_ShadowOffsets0"), Vector4f(-1.0f / 2048, -1.0f / 1024, 0, 0));
    EXPECT_EQ(BuiltinVector("_ShadowOffsets1"), Vector4f(1.0f / 2048, -1.0f / 1024, 0, 0));
    EXPECT_EQ(BuiltinVector("_ShadowOffsets2"), Vector4f(-1.0f / 2048, 1.0f / 1024, 0, 0));
    EXPECT_EQ(BuiltinVector("_ShadowOffsets3"), Vector4f(1.0f / 2048, 1.0f / 1024, 0, 0));
    // The w component holds the inverse of the range: 1 / 10 = 0.1.
    EXPECT_EQ(BuiltinVector("_LightPositionRange"), Vector4f(1, 2, 3, 0.1f));
    EXPECT_FLOAT_EQ(BuiltinVector("_LightProjectionParams").w, 0.97f);
}

// A point light's add pass takes its cube map bound as a cube (a 2D binding
// of a cube texture samples nothing) and the cube keyword alone; a spot's
// map stays 2D under the depth keyword.
TEST_F(ForwardShadowsLoopTest, PointLightMapIsBoundAsACubeUnderTheCubeKeyword)
{
    struct Case
    {
        LightType type;
        int dimension;
        BuiltinShaderKeyword on;
    } cases[] = {{kLightPoint, kTexDimCUBE, kKeywordShadowsCube}, {kLightSpot, kTexDim2D, kKeywordShadowsDepth}};
    for (const Case& c : cases)
    {
        LightRecord light(c.type, Vector3f(1, 2, 3), 10.0f);
        ForwardShadowMap map;
        map.shadowTexture.textureID = TextureID(9);
        map.shadowTexture.dimension = c.dimension;
        map.shadowTexture.width = map.shadowTexture.height = 256;
        // A new context for each case, so the cube keyword of the first cannot still be on in the
        // second.
        ShaderPassContext pass(kMemTempAlloc);
        ShadowLightProperties properties{pass, *m_Forward};
        properties.Apply(light.light, map, false);
        EXPECT_TRUE(properties.keywordsOn) << c.type;
        // Tests the three shadow keywords one by one, so an extra keyword left on fails as well as
        // a missing one.
        for (const BuiltinShaderKeyword keyword : {kKeywordShadowsScreen, kKeywordShadowsDepth, kKeywordShadowsCube})
            EXPECT_EQ(pass.keywords.IsEnabled(keyword), keyword == c.on) << c.type << ", " << keyword;
        const ShaderPropertySheet::TextureProperty* bound =
            pass.properties.FindTextureProperty(Lumaq::FastPropertyName("_ShadowMapTexture"));
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->texEnv.textureID.m_ID, 9u) << c.type;
        EXPECT_EQ(bound->texEnv.dimension, c.dimension) << c.type;
    }
}

// A map the deferred lights cached this frame is used as it is: no job.
TEST_F(ForwardShadowsLoopTest, CachedMapIsNotRenderedAgain)
{
    // Declared first and so destroyed last: the temporary buffer below comes from this pool and
    // the cache refers to it until the end of the test.
    ScopedRenderTexturePool pool;
    ShadowMapCache* cache = CreateShadowMapCache();
    m_Loop->context->shadowMapCache = cache;
    LightRecord sun(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    // The cache is keyed by the light data's instance ID, so this number must equal the one passed
    // to StoreShadowMapInCache.
    sun.data->instanceID = 4242;
    sun.light.shadowedLightIndex = 0;
    ShadowCachingData record;
    record.shadowMap = GetRenderBufferManager().GetTempBuffer(256, 128, kDepthFormatNone, kRTFormatARGB32, 0, 1);
    ASSERT_NE(record.shadowMap, nullptr);
    record.worldToShadow[0].SetScale(Vector3f(2, 2, 2));
    StoreShadowMapInCache(cache, record, 4242);

    CullResults results;
    // Gives the main light a receiver before the maps are prepared.
    m_Forward->mainShadowMap.receiverBounds.Encapsulate(Vector3f(0, 0, 1));
    EXPECT_EQ(m_Forward->PrepareShadowMaps(&sun.light, results), &sun.light);
    EXPECT_NE(m_Forward->mainShadowMap.cachedShadowMap, nullptr);
    EXPECT_EQ(m_Forward->mainShadowMap.shadowJob, nullptr);
    EXPECT_EQ(m_Forward->mainShadowMap.shadowTexture.textureID.m_ID, record.shadowMap->GetTextureID().m_ID);
    EXPECT_EQ(m_Forward->mainShadowMap.shadowTexture.width, record.shadowMap->GetWidth());

    // Without a cached map or a job the main shadow light is dropped.
    LightRecord other(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    other.data->instanceID = 99;
    // Resets the cached map and texture set by the first call, so they cannot be taken for a
    // result of the second light, whose ID 99 is not in the cache.
    m_Forward->mainShadowMap = ForwardShadowMap();
    EXPECT_EQ(m_Forward->PrepareShadowMaps(&other.light, results), nullptr);

    ClearShadowMapCache(cache);
    DestroyShadowMapCache(cache);
    // The context only borrows the cache, and TearDown still uses the context, so the pointer is
    // cleared once the cache is gone.
    m_Loop->context->shadowMapCache = nullptr;
}
} // namespace
