/*
 * Checks the shadow code from its small rules up to a whole camera cull: map sizes, shader
 * keywords, the conditions for shadows, the fade, cascade shader values and prepared shadow maps.
 * The fixture overwrites the global device caps and makes the quality, graphics and build settings
 * when a test first asks for them, so a test states its conditions by writing into these shared
 * objects before it calls the code. The later tests hand PrepareShadowMaps cull results, first
 * built by hand with one caster and at last produced by Camera::Cull, and read the returned header
 * before they release it.
 */
#include "Runtime/Camera/Shadows.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace
{
// The device limits and memory the size rules read, restored afterwards.
class ShadowCapsTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // A copy of the whole struct, taken before the writes below; GetGraphicsCaps returns the
        // one global instance, which these writes change for everybody.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 16384;
        caps.maxCubeMapSize = 16384;
        // Above the 480 MB limit, so the default size caps apply in full: 4096 for a directional
        // light. A test that lowers this value gets half of that.
        caps.videoMemoryMB = 512.0f;
        caps.hasShadows = true;
        caps.hasRenderToCubemap = true;
        caps.npotRenderTextureSupport = 2;
        caps.hasNativeShadowMap = true;
    }
    // Each manager's context pointer is cleared before its object is destroyed, so the context
    // never holds a pointer to a dead object. The base class is torn down last, the reverse of
    // SetUp.
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        if (m_Quality != nullptr)
        {
            SetManagerPtrInContext(kQualitySettings, nullptr);
            DestroySingleObject(m_Quality);
        }
        if (m_Settings != nullptr)
        {
            SetManagerPtrInContext(kGraphicsSettings, nullptr);
            DestroySingleObject(m_Settings);
        }
        if (m_Build != nullptr)
        {
            SetManagerPtrInContext(kBuildSettings, nullptr);
            DestroySingleObject(m_Build);
        }
        CameraTest::TearDown();
    }
    // Makes and resets the settings on the first call only, so values written earlier in a test
    // survive later calls. The reference leads into the live object: assigning through it changes
    // what the shadow code reads from then on.
    QualitySettings::QualitySetting& Quality()
    {
        if (m_Quality == nullptr)
        {
            m_Quality = NewPlayerTestObject<QualitySettings>();
            m_Quality->Reset();
            SetManagerPtrInContext(kQualitySettings, m_Quality);
        }
        return m_Quality->GetCurrent();
    }
    // Works like Quality(), but picks the settings by the active tier at the time of the call. A
    // test that changes activeTier must call this again to reach the new tier's settings.
    TierGraphicsSettings& Tier()
    {
        if (m_Settings == nullptr)
        {
            m_Settings = NewPlayerTestObject<GraphicsSettings>();
            m_Settings->Reset();
            SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        }
        return m_Settings->GetTierSettings(int(GetGraphicsCaps().activeTier));
    }

    // Nothing exists until the first call, and one test needs that: it first checks the answer
    // while the context has no build settings.
    BuildSettings& Build()
    {
        if (m_Build == nullptr)
        {
            m_Build = static_cast<BuildSettings*>(Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0,
                                                                  kMemManager, kCreateObjectDefault));
            SetManagerPtrInContext(kBuildSettings, m_Build);
        }
        return *m_Build;
    }

    GraphicsCaps m_SavedCaps;
    // Null means that the test never asked for this manager; the accessors and TearDown both go by
    // that, so an unused manager is neither registered nor destroyed.
    BuildSettings* m_Build = nullptr;
    QualitySettings* m_Quality = nullptr;
    GraphicsSettings* m_Settings = nullptr;
};

// Sets only the pixel size; the other members stay as ShadowJobData's own initialisation leaves
// them.
ShadowJobData View(float width, float height)
{
    ShadowJobData data;
    data.cameraPixelWidth = width;
    data.cameraPixelHeight = height;
    return data;
}
} // namespace

TEST_F(ShadowCapsTest, MapSizesFollowTheViewTheLightAndTheDevice)
{
    struct Case
    {
        const char* what;
        int type;
        ShadowJobData view;
        // The light's share of the view. A width of 0.25 on 1024 pixels covers 256 of them, and 8
        // / 1024 covers exactly 8.
        Vector2f rect;
        // Halves the size once per step: 512 at shift 3 is 64.
        int shift;
        // 0 means no custom resolution; any other value in the table replaces the size derived
        // from the view.
        int custom;
        int deviceMax;
        int size;
    };
    // The first two rows fix how cap and shift combine. 3.8 x 1920 = 7296 rounds up to 8192 and is
    // capped at 4096; shift 1 must then give 2048, whereas shifting 8192 first and capping
    // afterwards would leave 4096. The 4 x 4 view tests the lower bound: 3.8 x 4 = 15.2 rounds up
    // to 16 and is raised to 32. With custom 3000, a shift of 2 would show as 1024 if it counted.
    const Case cases[] = {
        {"directional at 1920: NP2(3.8 x 1920) = 8192, capped", kLightDirectional, View(1920, 1080), {1, 1}, 0, 0,
         16384, 4096},
        {"directional, shift 1", kLightDirectional, View(1920, 1080), {1, 1}, 1, 0, 16384, 2048},
        {"spot over a quarter of 1024 pixels", kLightSpot, View(1024, 512), {0.25f, 0.25f}, 0, 0, 16384, 512},
        {"the same spot at shift 3", kLightSpot, View(1024, 512), {0.25f, 0.25f}, 3, 0, 16384, 64},
        {"a point candidate of 8 becomes 16", kLightPoint, View(1024, 512), {8.0f / 1024.0f, 0}, 0, 0, 16384, 16},
        {"a directional candidate of 16 becomes 32", kLightDirectional, View(4, 4), {1, 1}, 0, 0, 16384, 32},
        {"custom 3000: NP2 4096, the shift unused", kLightDirectional, View(1920, 1080), {1, 1}, 2, 3000, 16384, 4096},
        {"custom 3000 on a 2048 device", kLightSpot, View(1920, 1080), {1, 1}, 0, 3000, 2048, 2048},
        {"an area light", kLightArea, View(1920, 1080), {1, 1}, 0, 0, 16384, 128},
    };
    for (const Case& c : cases)
    {
        // Both limits move together, so a row holds whether its light type is bound by the 2D or
        // the cube limit.
        GetGraphicsCaps().maxRenderTextureSize = c.deviceMax;
        GetGraphicsCaps().maxCubeMapSize = c.deviceMax;
        EXPECT_EQ(c.size, CalculateShadowMapSize(c.view, c.type, c.rect, c.shift, c.custom)) << c.what;
    }
    // Less than 480 MB halves the defaults; a custom resolution takes min(device, 8192).
    GetGraphicsCaps().maxRenderTextureSize = 16384;
    // The 3000 only marks the resolution as custom here. The result is the upper limit, min(16384,
    // 8192), not a size made from 3000.
    EXPECT_EQ(8192, GetMaxShadowMapSize(kLightDirectional, 3000, 0));
    // Half of the 4096 for directional lights is 2048. The 512 for point lights is likewise half
    // of a default of 1024.
    GetGraphicsCaps().videoMemoryMB = 256.0f;
    EXPECT_EQ(2048, GetMaxShadowMapSize(kLightDirectional, 0, 0));
    EXPECT_EQ(512, GetMaxShadowMapSize(kLightPoint, 0, 0));
}

TEST_F(ShadowCapsTest, KeywordsSwitchExactlyOneShadowKind)
{
    struct Case
    {
        const char* what;
        int type;
        int shadowType;
        int projection;
        bool screen;
        bool soft;
        int kind;
        bool softOn;
        bool spheres;
    };
    // Soft needs both the light's soft type and the build flag: the spot light has only the first,
    // the point light and the last row only the second. Split spheres need a directional light and
    // projection 1, which is why the point light, also at projection 1, expects none.
    const Case cases[] = {
        {"screen-space directional, stable fit", kLightDirectional, kShadowSoft, 1, true, true, kKeywordShadowsScreen,
         true, true},
        {"point light", kLightPoint, kShadowHard, 1, false, true, kKeywordShadowsCube, false, false},
        {"spot light, soft build flag off", kLightSpot, kShadowSoft, 0, false, false, kKeywordShadowsDepth, false,
         false},
        {"directional depth, close fit", kLightDirectional, kShadowHard, 0, false, true, kKeywordShadowsDepth, false,
         false},
    };
    // One context serves every row, so a keyword left on by an earlier row fails a later one. The
    // second row, for example, must switch off the screen, soft and sphere keywords of the first.
    ShaderPassContext pass(kMemTempAlloc);
    for (const Case& c : cases)
    {
        pass.keywords.Enable(kKeywordShadowsSingleCascade);
        SetShadowsKeywords(pass, c.type, c.shadowType, c.projection, c.screen, c.soft);
        for (int kind : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube})
            EXPECT_EQ(kind == c.kind, pass.keywords.IsEnabled(kind)) << c.what << ", " << kind;
        EXPECT_EQ(c.softOn, pass.keywords.IsEnabled(kKeywordShadowsSoft)) << c.what;
        EXPECT_EQ(c.spheres, pass.keywords.IsEnabled(kKeywordShadowsSplitSpheres)) << c.what;
    }
    SetNoShadowsKeywords(pass);
    // Walks the keyword constants by number, both ends included. A new shadow keyword is covered
    // only if its value lies between these two.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        EXPECT_FALSE(pass.keywords.IsEnabled(keyword)) << keyword;
}

TEST_F(ShadowCapsTest, ShadowsNeedTheQualityLevelTheDeviceAndADistance)
{
    // From here one condition at a time is broken and then put back before the next, so each false
    // answer has a single cause. Keep that pairing when adding a condition.
    Quality().shadows = QualitySettings::kShadowsAll;
    Quality().shadowDistance = 50.0f;
    EXPECT_FALSE(ShouldUseShadows(true)); // no build settings
    Build().hasShadows = true;
    EXPECT_TRUE(ShouldUseShadows(true));
    Camera* camera = NewCamera("camera");
    EXPECT_TRUE(camera->CalculateCanDoShadows());
    Quality().shadowDistance = 0.0f;
    EXPECT_FALSE(ShouldUseShadows(true));
    EXPECT_FALSE(camera->CalculateCanDoShadows());
    // With false the distance is left out of the decision: it is still 0 here, yet the answer is
    // true.
    EXPECT_TRUE(ShouldUseShadows(false));
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    EXPECT_FALSE(ShouldUseShadows(false));
    GetGraphicsCaps().npotRenderTextureSupport = 2;
    Quality().shadows = QualitySettings::kShadowsDisable;
    EXPECT_FALSE(ShouldUseShadows(false));
    Quality().shadows = QualitySettings::kShadowsAll;
    Build().hasShadows = false;
    EXPECT_FALSE(ShouldUseShadows(false));
    // Only the second and third arguments vary, and changing either one from this call is enough
    // to lose soft shadows. The build settings still have hasShadows off at this point and must
    // not affect the result.
    EXPECT_TRUE(GetSoftShadowsEnabled(true, true, 2, 10.0f));
    EXPECT_FALSE(GetSoftShadowsEnabled(true, true, 1, 10.0f));
    EXPECT_FALSE(GetSoftShadowsEnabled(true, false, 2, 10.0f));
}

// The fade runs from 0 at F - 0.2 D to 1 at F; the sphere's centre and radius
// are the fade's when the stable fit uses it.
TEST_F(ShadowCapsTest, TheFadeVectorRunsOverTheLastFifthOfTheShadowDistance)
{
    Camera* camera = NewCamera("camera");
    camera->SetFar(300.0f);
    ShadowJobData job;
    // With D = 150 and F = 120 the fade starts at 120 - 0.2 x 150 = 90. The two lengths differ on
    // purpose, so swapping distance and radius would show.
    job.shadowDistance = 150.0f;
    job.useSphereCulling = true;
    job.shadowCullCenter = Vector3f(1, 2, 3);
    job.shadowCullRadius = 120.0f;
    Vector4f centre;
    float distance = 0.0f;
    float radius = 0.0f;
    CalculateLightShadowCenterAndType(job, centre, distance, radius);
    EXPECT_EQ(Vector4f(1, 2, 3, 1), centre);
    EXPECT_EQ(150.0f, distance);
    EXPECT_EQ(120.0f, radius);
    Vector4f fade;
    CalculateLightShadowFade(*camera, 0.75f, distance, radius, fade);
    // x is what remains of the light in full shadow, 1 - 0.75. y equals the far plane over the
    // shadow distance, 300 / 150.
    EXPECT_FLOAT_EQ(0.25f, fade.x);
    EXPECT_FLOAT_EQ(2.0f, fade.y);
    // Samples the start, middle and end of the ramp: 90, 105 and 120 must give 0, 0.5 and 1. That
    // means z = 1/30 and w = -3, and at 105 the sum is 3.5 - 3.
    for (const float d : {radius - 0.2f * distance, radius - 0.1f * distance, radius})
        EXPECT_NEAR((d - (radius - 0.2f * distance)) / (0.2f * distance), d * fade.z + fade.w, 1e-5f) << d;
    // Without sphere culling the job's 120 is ignored: the radius falls back to the shadow
    // distance, and w = 0 marks the centre as unused.
    job.useSphereCulling = false;
    CalculateLightShadowCenterAndType(job, centre, distance, radius);
    EXPECT_EQ(0.0f, centre.w);
    EXPECT_EQ(150.0f, radius);
    // A radius of 0 makes the fade constant: with z = 0 and w = 1, d * z + w is 1 at every
    // distance.
    CalculateLightShadowFade(*camera, 1.0f, distance, 0.0f, fade);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), fade.y);
    EXPECT_EQ(0.0f, fade.z);
    EXPECT_EQ(1.0f, fade.w);
}

TEST_F(ShadowCapsTest, CascadeShaderValuesAndTheirScalesAgainstNumpy)
{
    CameraRecordingDevice device;
    device.Start();
    Matrix4x4f matrices[4];
    const float scales[4] = {0.5f, 0.25f, 0.1f, 0.04f};
    // The first column gets three non-zero parts in most matrices, so a scale read from the
    // diagonal alone would be wrong. Get(0, 3) holds the cascade's index and serves as a tag, so
    // that a matrix stored in the wrong slot is noticed.
    for (int i = 0; i < 4; ++i)
    {
        matrices[i].SetIdentity();
        matrices[i].Get(0, 0) = scales[i];
        matrices[i].Get(1, 0) = 0.3f * float(i);
        matrices[i].Get(2, 0) = -0.2f;
        matrices[i].Get(0, 3) = float(i);
    }
    // Four cascades need five borders. Cascade i runs from splits[i] to splits[i + 1], so the near
    // and far vectors checked below are the same list shifted by one.
    const float splits[5] = {0.3f, 10.28f, 30.24f, 70.16f, 150.0f};
    // w is the squared radius, so 25 stands for a sphere of radius 5. The values go to the shader
    // as they are, without being squared again.
    const Vector4f spheres[4] = {Vector4f(0, 0, 5, 25), Vector4f(0, 0, 20, 400), Vector4f(0, 0, 50, 900),
                                 Vector4f(0, 0, 110, 3600)};
    ShaderPassContext pass(kMemTempAlloc);
    SetCascadedShadowShaderParams(matrices, 4, splits, spheres, pass);
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Reads a value back by its shader name, which tests the name's mapping along with the value.
    // EXPECT is used because gtest's ASSERT returns without a value and cannot stand in a lambda
    // that returns one.
    const auto vector = [&values](const char* name) {
        int index = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
        return values.GetVectorParam(BuiltinShaderVectorParam(index));
    };
    EXPECT_EQ(Vector4f(0.3f, 10.28f, 30.24f, 70.16f), vector("_LightSplitsNear"));
    EXPECT_EQ(Vector4f(10.28f, 30.24f, 70.16f, 150.0f), vector("_LightSplitsFar"));
    EXPECT_EQ(spheres[2], vector("vorla_ShadowSplitSpheres2"));
    EXPECT_EQ(Vector4f(25, 400, 900, 3600), vector("vorla_ShadowSplitSqRadii"));
    int matrix = -1;
    ASSERT_TRUE(IsMatrixBuiltinParam("vorla_WorldToShadow2", &matrix));
    EXPECT_EQ(2.0f, values.GetMatrixParam(BuiltinShaderMatrixParam(matrix)).Get(0, 3));
    EXPECT_FALSE(pass.keywords.IsEnabled(kKeywordShadowsSingleCascade));

    // One row per matrix, holding its first column. The last semicolon leaves an empty piece after
    // the split, which the script drops with "if r".
    std::ostringstream columns;
    for (const Matrix4x4f& m : matrices)
        columns << m.Get(0, 0) << "," << m.Get(1, 0) << "," << m.Get(2, 0) << ";";
    // Computes each scale as length of column 0 in cascade 0 over that in cascade i. For cascade 1
    // that is sqrt(0.29) / sqrt(0.1925), about 1.227; cascade 0 gives 1. The script is passed to
    // the shell in double quotes, so it may contain only single quotes itself.
    const std::string script =
        "import numpy as np, sys; c = np.array([[float(v) for v in r.split(',')] for r in sys.argv[1].split(';') if r]);"
        "n = np.linalg.norm(c, axis=1) + 1e-6; print(' '.join('%.7g' % v for v in n[0] / n))";
    int status = 0;
    // The rows need their single quotes, or the shell would end the command at the first
    // semicolon. Python's error text is merged into the output so that the assertion on the status
    // can print it.
    std::istringstream reference(
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" '" + columns.str() + "' 2>&1", &status));
    ASSERT_EQ(0, status) << reference.str();
    const Vector4f got = vector("vorla_ShadowCascadeScales");
    const float components[4] = {got.x, got.y, got.z, got.w};
    for (int i = 0; i < 4; ++i)
    {
        float expected = 0.0f;
        reference >> expected;
        EXPECT_NEAR(expected, components[i], 1e-5f * expected) << i;
    }

    // Reuses the context in which four cascades left this keyword off, so the change can only come
    // from the count of 1.
    SetCascadedShadowShaderParams(matrices, 1, splits, spheres, pass);
    EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordShadowsSingleCascade));
    device.TearDown();
}

// A cull whose one shadowed light sees the node as its one visible caster;
// the results own the cull data and the light.
namespace
{
ActiveLight OneCasterCull(CullResults& results, SharedLightData* light, const AABB& box, SceneNode& node,
                          float shadowDistance, float pixelWidth, float pixelHeight)
{
    ShadowCullData* data = VORLA_NEW(ShadowCullData, kMemTempJobAlloc)();
    data->nearDistance = 0.3f;
    data->shadowDistance = shadowDistance;
    data->cameraPixelWidth = pixelWidth;
    data->cameraPixelHeight = pixelHeight;
    data->sceneCullParameters = &results.sceneCullParameters;
    results.shadowCullData = data;
    // Stores the addresses of the caller's box and node, so both must outlive the results. The
    // callers declare them outside the loop that holds the results.
    results.sceneCullParameters.renderers[kDynamicRenderers] = RendererCullData{&box, &node, 1};
    ActiveLight active;
    active.lightData = light;
    // The active light and the shadowed light refer to each other by index 0, which is right only
    // if both lists were empty on entry. Pass fresh results.
    active.shadowedLightIndex = 0;
    results.activeLights.lights.push_back(active);
    results.shadowedLights.push_back(ShadowedLight());
    // Taken after the push_back, since growing the list could move its elements and leave an
    // earlier reference dangling.
    ShadowedLight& shadowed = results.shadowedLights[0];
    shadowed.lightIndex = 0;
    // Gets the renderer lists, so these must be filled in first. It also has to come before the
    // index is written, because it sets up the output that the next two lines fill by hand.
    CreateCullingOutput(results.sceneCullParameters.renderers, shadowed.visibleCasters);
    shadowed.visibleCasters.visible[kDynamicRenderers].indices[0] = 0;
    shadowed.visibleCasters.visible[kDynamicRenderers].size = 1;
    return active;
}
} // namespace

// A cull with one directional shadowed light and one visible caster: the
// header's splits follow the quality level's fractions; two cascades sit
// side by side in half the height; no caster bounds gives no header.
TEST_F(ShadowCapsTest, PreparedShadowMapsSplitTheShadowDistanceAndLayOutTheCascades)
{
    // The fractions apply to the range from the near distance 0.3 to 150, not to 150 itself: 0.3 +
    // 149.7 / 15 = 10.28, 0.3 + 149.7 x 0.2 = 30.24, and for two cascades 0.3 + 149.7 x 0.25 =
    // 37.725.
    Quality().shadowDistance = 150.0f;
    Quality().shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    Quality().shadowCascade2Split = 0.25f;
    Tier().useCascadedShadowMaps = true;

    IntermediateRenderer* renderer = VORLA_NEW(IntermediateRenderer, kMemRenderer)(RendererType(15));
    SceneNode node;
    node.renderer = renderer;
    const AABB box(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
    struct Case
    {
        const char* what;
        int cascades;
        int resolution;
        float splits[5];
        int width;
        int height;
    };
    // With two cascades the unused borders still grow, each by one percent: 150, 151.5, 153.015.
    // Resolution 3 keeps the full 4096, while resolution 2 halves it to 2048; two cascades of 1024
    // side by side then need a height of only 1024.
    const Case cases[] = {
        {"four cascades", 4, 3, {0.3f, 10.28f, 30.24f, 70.16f, 150.0f}, 4096, 4096},
        {"two cascades at resolution 2", 2, 2, {0.3f, 37.725f, 150.0f, 151.5f, 153.015f}, 2048, 1024},
    };
    for (const Case& c : cases)
    {
        Quality().shadowCascades = c.cascades;
        CullResults results;
        SharedLightData* light = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
        light->type = kLightDirectional;
        light->shadowType = kShadowHard;
        light->shadowResolution = c.resolution;
        const ActiveLight active = OneCasterCull(results, light, box, node, 150.0f, 1920.0f, 1080.0f);
        // Default bounds hold nothing. The result must be null even though a caster is listed, and
        // the same results must still be usable for the second call.
        MinMaxAABB bounds;
        EXPECT_EQ(nullptr, PrepareShadowMaps(results, active, &bounds)) << c.what;
        bounds = MinMaxAABB(box);
        ShadowMapJobHeader* header = PrepareShadowMaps(results, active, &bounds);
        ASSERT_NE(nullptr, header) << c.what;
        EXPECT_EQ(c.cascades, header->cascadeCount) << c.what;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(c.splits[i], header->splitDistances[i], 1e-3f) << c.what << ", " << i;
        EXPECT_EQ(c.width, header->shadowMapWidth) << c.what;
        EXPECT_EQ(c.height, header->shadowMapHeight) << c.what;
        EXPECT_EQ(int(kRTFormatShadowMap), header->renderTextureFormat) << c.what;
        EXPECT_EQ(1, header->renderNodeQueue.GetNodesCount()) << c.what;
        // No squared distance is below minus infinity, so a sphere with this w contains no point.
        // Both rows expect it, the one with four cascades included.
        EXPECT_EQ(-std::numeric_limits<float>::infinity(), header->splitSpheres[3].w) << c.what;
        header->Release();
    }
    // Deleted only after the loop, because the node shared by the cases points to this renderer
    // and each header queues it.
    VORLA_DELETE(renderer, kMemRenderer);
}

// A point light's map is a depth cube only where the device renders shadow
// maps; elsewhere the light goes without shadows instead of failing to make
// its cube every frame.
TEST_F(ShadowCapsTest, PointLightCubeNeedsRenderableShadowMaps)
{
    Quality().shadowDistance = 50.0f;
    IntermediateRenderer* renderer = VORLA_NEW(IntermediateRenderer, kMemRenderer)(RendererType(15));
    SceneNode node;
    node.renderer = renderer;
    const AABB box(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    const GraphicsCaps saved = GetGraphicsCaps();
    struct Case
    {
        const char* what;
        bool nativeShadowMap;
        bool prepared;
    };
    // Rendering to colour and depth cubes is on in both cases and the bounds are never empty, so a
    // null header can only come from the missing native shadow maps.
    for (const Case& c : {Case{"native shadow maps", true, true}, Case{"depth textures only", false, false}})
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToCubemap = true;
        caps.hasRenderToCubemapDepth = true;
        caps.hasNativeShadowMap = c.nativeShadowMap;
        CullResults results;
        SharedLightData* light = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
        light->type = kLightPoint;
        light->range = 10.0f;
        light->shadowType = kShadowHard;
        const ActiveLight active = OneCasterCull(results, light, box, node, 50.0f, 800.0f, 600.0f);
        MinMaxAABB bounds(box);
        ShadowMapJobHeader* header = PrepareShadowMaps(results, active, &bounds);
        EXPECT_EQ(c.prepared, header != nullptr) << c.what;
        if (header != nullptr)
        {
            EXPECT_TRUE(header->isCube) << c.what;
            EXPECT_EQ(int(kRTFormatShadowMap), header->renderTextureFormat) << c.what;
            header->Release();
        }
    }
    GetGraphicsCaps() = saved;
    VORLA_DELETE(renderer, kMemRenderer);
}

// A camera's cull with a shadowed directional and a shadowed point light by a
// mesh in view: both lights' caster lists name the mesh's renderer, the
// directional light's bounds hold the mesh, and its prepared map takes its
// size from the camera's 800 pixels.
TEST_F(ShadowCapsTest, ACameraCullCullsTheCastersOfItsShadowedLights)
{
    CameraRecordingDevice device;
    device.Start();
    LightManager::InitializeClass();
    // These three settings together let the camera have shadows; with any one of them missing the
    // cull would yield no shadowed lights to look at.
    Build().hasShadows = true;
    Quality().shadows = QualitySettings::kShadowsAll;
    Quality().shadowDistance = 50.0f;
    Quality().shadowResolution = 3;
    // The camera is given a handle to this local surface, so it has to stay alive for as long as
    // the camera renders to it. Its 800 pixels set the shadow map size checked at the end.
    RenderSurfaceBase color = {};
    color.width = 800;
    color.height = 600;
    color.colorSurface = true;
    Camera* camera = NewCamera("camera");
    RenderSurfaceHandle handle(&color);
    camera->SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);

    GameObject* sun = NewPlayerTestGameObject("sun");
    Quaternionf rotation;
    // The sun shines down and forward. From the overhead box at (0, 14, 14) the light reaches y =
    // 0 at about (4.2, 0, 21), well inside the shadow distance of 50.
    LookRotationToQuaternion(Normalize(Vector3f(0.3f, -1.0f, 0.5f)), Vector3f(0, 0, 1), rotation);
    sun->QueryComponent<Transform>()->SetRotation(rotation);
    m_GameObjects.push_back(sun);
    Light* light = NewPlayerTestObject<Light>();
    light->Reset();
    light->SetType(kLightDirectional);
    light->SetShadowType(kShadowHard);
    sun->AddComponentInternal(light);
    sun->Activate();
    // A point light beside the box: its casters are culled in the cull's light job.
    GameObject* lamp = NewPlayerTestGameObject("lamp");
    lamp->QueryComponent<Transform>()->SetPosition(Vector3f(0, 3, 10));
    m_GameObjects.push_back(lamp);
    Light* point = NewPlayerTestObject<Light>();
    point->Reset();
    point->SetType(kLightPoint);
    // Reaches the box, whose top is 2 units below the lamp, but not the overhead one, whose
    // underside is 10 units above it.
    point->SetRange(6.0f);
    point->SetShadowType(kShadowHard);
    lamp->AddComponentInternal(point);
    lamp->Activate();

    const Vector3f corners[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(-1, 1, -1), Vector3f(1, 1, -1),
                                 Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(-1, 1, 1),  Vector3f(1, 1, 1)};
    // Two triangles are enough, one at z = -1 and one at z = 1, because together they span the
    // full box from -1 to 1 on each axis.
    const uint32_t indices[6] = {0, 1, 2, 4, 5, 6};
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetVertices(corners, 8);
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    GameObject* box = NewPlayerTestGameObject("box");
    box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 10));
    MeshFilter* filter = graphicstests::AddNew<MeshFilter>(*box);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = graphicstests::AddNew<MeshRenderer>(*box);
    box->Activate();
    // Above the view: only its shadow falls into it.
    GameObject* overhead = NewPlayerTestGameObject("overhead");
    overhead->QueryComponent<Transform>()->SetPosition(Vector3f(0, 14, 14));
    graphicstests::AddNew<MeshFilter>(*overhead)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* overheadRenderer = graphicstests::AddNew<MeshRenderer>(*overhead);
    overhead->Activate();

    CullResults results;
    camera->Cull(results);
    // The cull runs in jobs; its lists may be read only after this wait. Each light's caster list
    // has a fence of its own, completed in the loop below.
    SyncFenceCullResults(results);
    ASSERT_EQ(2u, results.shadowedLights.size());
    const SceneCullingParameters& scene = results.sceneCullParameters;
    for (ShadowedLight& each : results.shadowedLights)
    {
        CompleteFenceInternal(each.fence);
        // Counts over the lists together, so 1 means that the renderer is neither missing nor
        // entered twice. A visible index leads to the scene node, and the node to its renderer.
        int found = 0;
        for (int list = 0; list < kVisibleListCount; ++list)
            for (int i = 0; i < each.visibleCasters.visible[list].size; ++i)
                found += scene.renderers[list].nodes[each.visibleCasters.visible[list].indices[i]].renderer == renderer;
        EXPECT_EQ(1, found) << each.lightIndex;
    }
    ShadowedLight& shadowed = results.shadowedLights[0];
    EXPECT_EQ(kLightDirectional, results.activeLights.lights[size_t(shadowed.lightIndex)].lightData->type);
    ASSERT_NE(nullptr, shadowed.casterBounds);
    // Both boxes are centred at x = 0 with half size 1, hence -1. The far side in z is 14 + 1 =
    // 15; without the overhead box it would be 11.
    EXPECT_NEAR(-1.0f, shadowed.casterBounds->m_Min.x, 1e-4f);
    EXPECT_NEAR(15.0f, shadowed.casterBounds->m_Max.z, 1e-4f); // the overhead box's far side

    const ActiveLight& active = results.activeLights.lights[size_t(shadowed.lightIndex)];
    ASSERT_TRUE(overheadRenderer->IsInScene());
    const RendererScene& rendererScene = GetRendererScene();
    // Bit 0 is clear as long as the box is only a caster. This must be read before
    // PrepareShadowMaps, which changes the state.
    EXPECT_EQ(0, rendererScene.GetVisibilityState(overheadRenderer->GetSceneHandle()) & 1);
    ShadowMapJobHeader* header = PrepareShadowMaps(results, active, shadowed.casterBounds);
    ASSERT_NE(nullptr, header);
    // Preparing the sun's map tells the scene about its casters: the overhead box became visible.
    EXPECT_EQ(5, rendererScene.GetVisibilityState(overheadRenderer->GetSceneHandle()));
    // NP2(3.8 x 800) = 4096, within the 4096 of a device with 512 MB.
    EXPECT_EQ(4096, header->shadowMapWidth);
    // The first border already lies at the full shadow distance, so a single cascade covers the
    // whole range.
    EXPECT_FLOAT_EQ(50.0f, header->splitDistances[1]);
    // The header goes first, since its queue was built from the renderers destroyed next. The mesh
    // comes after both boxes, whose filters share it.
    header->Release();
    graphicstests::DestroyGameObject(overhead);
    graphicstests::DestroyGameObject(box);
    DestroySingleObject(mesh);
    device.TearDown();
}
