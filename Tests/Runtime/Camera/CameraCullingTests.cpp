/*
 * Covers what a camera decides before it draws: culling and its callbacks, the rendering path, how
 * cameras group into stacks, and which target a stack renders to. The fixture steers these
 * decisions through global state, namely render hooks, graphics capabilities and manager objects,
 * and puts hooks and capabilities back after each test. The pre-cull message and the
 * renderer-update hook act as probes: they count calls and can disable a camera or start a nested
 * cull in the middle of a cull. Most tests then read the result from CullResults, the culling
 * parameters or a CameraStack.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCulling.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>

namespace
{
// Statics, because the message callback and the hook are plain functions without access to the
// fixture. SetUp resets all four before each test.
Camera* s_DisableOnPreCull = nullptr;
int s_PreCullCount = 0;
Camera* s_CullAgain = nullptr;
int s_RendererUpdates = 0;

// The pre-cull message reaches every component of the camera's object; a
// script there may disable the camera.
void OnPreCull(void*, int, MessageData&)
{
    ++s_PreCullCount;
    if (s_DisableOnPreCull != nullptr)
        s_DisableOnPreCull->SetEnabled(false);
}

// Takes the place of the renderer update, a point inside a running cull. The pointer is cleared
// before the nested Cull, so a nested cull that got as far as this hook would not start another
// one and recurse without end.
void UpdateRenderersAndCullAgain()
{
    ++s_RendererUpdates;
    if (Camera* camera = s_CullAgain)
    {
        s_CullAgain = nullptr;
        CullResults inner;
        camera->Cull(inner);
    }
}

// Supplies cameras that draw to an 800x600 surface, plus quality and graphics settings made on
// demand. Tests that never call Quality or Settings run without the fixture's own managers.
class CameraCullTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // SetUp runs for every test but the message handler outlives them. A second registration
        // would risk counting one pre-cull twice.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            // Registered on Transform, a component the camera's object has, so the message arrives
            // without a script being added.
            MessageHandler::Get().RegisterMessageCallback(TypeOf<Transform>(), kPreCull, &OnPreCull, nullptr);
            MessageHandler::Get().ResolveCallbacks();
        }
        s_DisableOnPreCull = nullptr;
        s_PreCullCount = 0;
        s_CullAgain = nullptr;
        s_RendererUpdates = 0;
        m_SavedHooks = GetCameraRenderHooks();
        // Starts from the saved hooks and replaces one, leaving the others as they were.
        CameraRenderHooks hooks = m_SavedHooks;
        hooks.updateAllRenderers = &UpdateRenderersAndCullAgain;
        SetCameraRenderHooks(hooks);
        m_SavedCaps = GetGraphicsCaps();
        // Zeroed first, so the fields not set below have a defined value.
        m_Color = {};
        m_Color.width = 800;
        m_Color.height = 600;
        m_Color.colorSurface = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        SetCameraRenderHooks(m_SavedHooks);
        if (m_Quality != nullptr)
            DestroySingleObject(m_Quality);
        if (m_Settings != nullptr)
            DestroySingleObject(m_Settings);
        CameraTest::TearDown();
    }
    // Gives the camera a colour surface instead of a texture. The handle points at m_Color, which
    // is a fixture member because it has to outlive the local handle.
    Camera* OnSurface(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Camera* camera = NewCamera(name, position);
        RenderSurfaceHandle handle(&m_Color);
        camera->SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);
        return camera;
    }
    // Created at the first call and registered as the context's quality manager; later calls
    // return the same object. TearDown destroys it if it exists.
    QualitySettings* Quality()
    {
        if (m_Quality == nullptr)
        {
            m_Quality = NewPlayerTestObject<QualitySettings>();
            m_Quality->Reset();
            SetManagerPtrInContext(kQualitySettings, m_Quality);
        }
        return m_Quality;
    }
    GraphicsSettings* Settings()
    {
        if (m_Settings == nullptr)
        {
            m_Settings = NewPlayerTestObject<GraphicsSettings>();
            m_Settings->Reset();
            SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        }
        return m_Settings;
    }

    CameraRenderHooks m_SavedHooks;
    GraphicsCaps m_SavedCaps;
    RenderSurfaceBase m_Color;
    QualitySettings* m_Quality = nullptr;
    GraphicsSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(CameraCullTest, CullingTheSameCameraWhileItCullsIsAnError)
{
    Camera* camera = OnSurface("again");
    s_CullAgain = camera;
    LogCapture log;
    CullResults results;
    // The outer cull calls the hook, the hook culls the same camera again, and that inner call
    // logs the error and returns. The outer one then finishes with valid results.
    camera->Cull(results);
    EXPECT_EQ(1u, log.Count("Recursive culling with the same camera is not possible.")) << log.Text();
    EXPECT_TRUE(results.isValid);
    // The inner cull stopped before updating the renderers.
    EXPECT_EQ(1, s_RendererUpdates);
}

TEST_F(CameraCullTest, PreCullScriptDisablingTheCameraStopsOnlyTheSceneCull)
{
    Camera* camera = OnSurface("disabled");
    // Stays set for the whole test, so the second cull below has its camera disabled as well.
    s_DisableOnPreCull = camera;
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(1, s_PreCullCount);
        EXPECT_FALSE(results.isValid);
        // The cull gave up right after the message, before it reached the renderer update.
        EXPECT_EQ(0, s_RendererUpdates);
    }
    camera->SetEnabled(true);
    CullResults results;
    // The callback disables the camera here too, bringing the pre-cull count to 2, yet a
    // standalone cull carries on and makes the first renderer update.
    camera->StandaloneCull(nullptr, core::string(), results);
    EXPECT_EQ(2, s_PreCullCount);
    EXPECT_TRUE(results.isValid);
    EXPECT_EQ(1, s_RendererUpdates);
}

TEST_F(CameraCullTest, DeferredPathFallsBackToForward)
{
    Camera* camera = OnSurface("path");
    camera->SetRenderingPath(kRenderPathDeferred);
    // The requested path is unchanged throughout; what varies is whether the device and the
    // projection permit it.
    GetGraphicsCaps().hasDeferredShading = false;
    EXPECT_EQ(kRenderPathForward, camera->CalculateRenderingPath());

    GetGraphicsCaps().hasDeferredShading = true;
    EXPECT_EQ(kRenderPathDeferred, camera->CalculateRenderingPath());
    camera->SetOrthographic(true);
    EXPECT_EQ(kRenderPathForward, camera->CalculateRenderingPath());
    camera->SetOrthographic(false);

    // An oblique near plane.
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    // In an ordinary perspective matrix this entry is 0. A value here makes depth depend on x,
    // which tilts the near plane.
    oblique.Get(2, 0) = 0.25f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_EQ(kRenderPathForward, camera->CalculateRenderingPath());
    camera->ResetProjectionMatrix();
    EXPECT_EQ(kRenderPathDeferred, camera->CalculateRenderingPath());
}

TEST_F(CameraCullTest, NeighbouringCamerasWithEqualTargetsShareAStack)
{
    Camera* a1 = OnSurface("A1");
    Camera* b = OnSurface("B");
    Camera* a2 = OnSurface("A2");
    // B covers a quarter of the target and so differs from its neighbours. A1 and A2 match, but B
    // stands between them in the list, so they are not joined and three stacks result.
    b->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.5f));
    dynamic_array<PPtr<Camera>> list(kMemTempAlloc);
    for (Camera* camera : { a1, b, a2 })
        list.push_back(PPtr<Camera>(camera));
    std::vector<CameraStack> stacks;
    FindCameraStacks(list, stacks);
    ASSERT_EQ(3u, stacks.size());
    EXPECT_EQ(a1, static_cast<Camera*>(stacks[0].cameras[0]));
    EXPECT_EQ(a2, static_cast<Camera*>(stacks[2].cameras[0]));

    b->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    // The same vector is passed again and ends with one entry, so the search replaces earlier
    // stacks and does not append to them.
    FindCameraStacks(list, stacks);
    ASSERT_EQ(1u, stacks.size());
    EXPECT_EQ(3u, stacks[0].cameras.size());
}

TEST_F(CameraCullTest, HDRNeedsTheTierToAllowIt)
{
    Camera* camera = OnSurface("hdr");
    // The camera must want HDR by itself, or the false result below would say nothing about the
    // tier.
    ASSERT_TRUE(camera->GetHDR());
    GraphicsSettings* settings = Settings();
    dynamic_array<PPtr<Camera>> list(kMemTempAlloc);
    list.push_back(PPtr<Camera>(camera));
    std::vector<CameraStack> stacks;
    // Every tier is changed, so the result does not depend on which one is active.
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        settings->GetTierSettings(tier).useHDR = false;
    FindCameraStacks(list, stacks);
    ASSERT_EQ(1u, stacks.size());
    EXPECT_FALSE(stacks[0].hdr);
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        settings->GetTierSettings(tier).useHDR = true;
    FindCameraStacks(list, stacks);
    EXPECT_TRUE(stacks[0].hdr);
}

// Without an active render texture a grab texture takes the format of the
// camera's render textures for its HDR flag: the tier's HDR mode decides.
TEST_F(CameraCullTest, AGrabTextureTakesTheCameraFormatOfItsHDRFlag)
{
    CameraRecordingDevice device;
    device.Start();
    Camera* camera = OnSurface("grab");
    GraphicsSettings* settings = Settings();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextureFormat[2] = true;
    caps.supportsRenderTextureFormat[22] = true;
    caps.supportsRenderTextureFormat[8] = true;
    // The mode counts only when camera and tier both allow HDR: mode 2 gives format 22 in the
    // second case, but 7 in the third, where the tier forbids it.
    struct Case
    {
        bool cameraHDR;
        bool tierHDR;
        int hdrMode;
        int format;
    };
    const Case cases[] = {
        { true, true, 1, 2 },
        { true, true, 2, 22 },
        { true, false, 2, 7 },
        { false, true, 1, 7 },
    };
    for (const Case& c : cases)
    {
        camera->SetHDR(c.cameraHDR);
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        {
            settings->GetTierSettings(tier).useHDR = c.tierHDR;
            settings->GetTierSettings(tier).hdrMode = c.hdrMode;
        }
        const GrabTextureDesc desc = Lumaq::GetDesiredRenderTextureDesc(*camera);
        EXPECT_EQ(c.format, desc.colorFormat) << c.cameraHDR << c.tierHDR << c.hdrMode;
        // Width and height come from the surface the camera targets, as no render texture is
        // active.
        EXPECT_EQ(800, desc.width);
        EXPECT_EQ(600, desc.height);
    }
    device.TearDown();
}

TEST_F(CameraCullTest, CullingMatrixOfPlainAndWideOrthographicCameras)
{
    // Placed off the origin, so the view matrix has a translation to carry into both results.
    Camera* camera = OnSurface("plain", Vector3f(2, 0, 1));
    ScriptableCullingParameters out;
    ASSERT_TRUE(GetScriptableCullingParameters(*camera, false, out));
    // Compared exactly: for a plain camera the culling matrix is the same matrix, not a recomputed
    // one.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out.worldToClip.GetPtr()[i], out.cullingWorldToClip.GetPtr()[i]) << i;

    // An orthographic camera, wider than a tenth of its near distance, with
    // an explicit projection: culling uses the one its settings make.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3);
    Matrix4x4f custom;
    // Spans -1 to 1, a half-height of 1 against the orthographic size of 3, so the two projections
    // cannot be confused.
    custom.SetOrtho(-1, 1, -1, 1, 0.3f, 50);
    camera->SetProjectionMatrix(custom);
    ASSERT_TRUE(GetScriptableCullingParameters(*camera, false, out));
    Matrix4x4f implicit;
    camera->GetImplicitProjectionMatrix(camera->GetNear(), camera->GetFar(), camera->GetFieldOfView(), camera->GetAspect(), implicit);
    Matrix4x4f expected;
    // Projection times view, in that order, so a world point goes through the view matrix first.
    MultiplyMatrices4x4_NEON(implicit.m_Data, camera->GetWorldToCameraMatrix().m_Data, expected.m_Data);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.GetPtr()[i], out.cullingWorldToClip.GetPtr()[i], 1e-5f) << i;
    // Guards the loop above: the custom projection still has to show in worldToClip while culling
    // ignores it.
    EXPECT_NE(out.worldToClip.Get(0, 0), out.cullingWorldToClip.Get(0, 0));
}

TEST_F(CameraCullTest, ShadowDistanceBelowFarMovesBothFarPlanes)
{
    Camera* camera = OnSurface("shadow");
    camera->SetFar(500);
    QualitySettings* quality = Quality();
    ScriptableCullingParameters out;
    const float shadowDistance = quality->GetShadowDistanceForRendering();
    // A precondition: the planes move in only when the shadow distance is shorter than the far
    // distance of 500.
    ASSERT_LT(shadowDistance, 500.0f);
    ASSERT_TRUE(GetScriptableCullingParameters(*camera, false, out));
    // The camera looks down +z from the origin: the far plane faces back at the shadow distance.
    EXPECT_NEAR(-1.0f, out.shadowCullPlanes[5].normal.z, 1e-4f);
    // With normal (0, 0, -1) the plane equation is -z + distance = 0, so the distance equals the z
    // at which the plane stands.
    EXPECT_NEAR(shadowDistance, out.shadowCullPlanes[5].distance, 1e-2f);
    EXPECT_NEAR(shadowDistance, out.cameraCullPlanes[5].distance, 1e-2f);
    // This field holds the camera's far distance even though both far planes have moved closer.
    EXPECT_EQ(500.0f, out.shadowDistance);
}

TEST_F(CameraCullTest, WithoutASceneOnlyTheDefaultSceneBitIsSet)
{
    Camera* camera = OnSurface("scene");
    ScriptableCullingParameters out;
    ASSERT_TRUE(GetScriptableCullingParameters(*camera, false, out));
    // Compared as a whole mask, so bit 63 must be set and the other 63 bits clear.
    EXPECT_EQ(uint64_t(1) << 63, out.cullingParameters.sceneMask);
}

TEST_F(CameraCullTest, DefaultMaterialOutOfRangeIsNull)
{
    // An index outside the range gives null on either side and needs no check by the caller.
    EXPECT_EQ(nullptr, ScriptableRenderPipeline::GetDefaultMaterial(8));
    EXPECT_EQ(nullptr, ScriptableRenderPipeline::GetDefaultMaterial(-1));
    // No pipeline asset: nothing to ask.
    EXPECT_EQ(nullptr, ScriptableRenderPipeline::GetDefaultMaterial(0));
}

TEST_F(CameraCullTest, BlitMaterialNeedsItsShader)
{
    // Must exist before the context, since constructing the context is what logs the message.
    LogCapture log;
    {
        ScriptableRenderContext context;
    }
    EXPECT_EQ(1u, log.Count("Unable to use Blit. Shader is not yet initialized!")) << log.Text();
    EXPECT_EQ(nullptr, ScriptableRenderContext::GetBlitMaterial());
}

TEST_F(CameraCullTest, StackTargetTypesFollowTheStacksNeeds)
{
    // Made with NewCamera and not OnSurface: without a target of their own both cameras draw to
    // the back buffer and form one stack.
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B");
    dynamic_array<PPtr<Camera>> list(kMemTempAlloc);
    list.push_back(PPtr<Camera>(a));
    list.push_back(PPtr<Camera>(b));
    std::vector<CameraStack> stacks;
    FindCameraStacks(list, stacks);
    ASSERT_EQ(1u, stacks.size());
    {
        // The inner block ends this state before the second one begins the same cameras' stack.
        CameraStackRenderingState state;
        state.BeginRenderingStack(stacks[0], true);
        EXPECT_EQ(kCameraTargetBackBuffer, state.GetTargetType());
        EXPECT_EQ(nullptr, state.GetTargetTexture());
    }
    // One camera forced into a render texture sends the whole stack through the intermediate texture.
    b->SetForceIntoRenderTexture(true);
    // The stacks are searched again so that they take in the changed flag; the two cameras still
    // share one.
    FindCameraStacks(list, stacks);
    ASSERT_EQ(1u, stacks.size());
    CameraStackRenderingState state;
    state.BeginRenderingStack(stacks[0], true);
    EXPECT_EQ(kCameraTargetIntermediate, state.GetTargetType());

}

TEST_F(CameraCullTest, AMultisampledTargetUnderADeferredCameraRendersThroughTheIntermediateTexture)
{
    CameraRenderHooks hooks = GetCameraRenderHooks();
    // Lets a camera that holds its target by instance ID find the texture object. TearDown puts
    // the saved hooks back.
    hooks.resolveRenderTexture = [](int32_t id) -> RenderTexture* {
        return dynamic_instanceID_cast<RenderTexture>(id);
    };
    SetCameraRenderHooks(hooks);
    GetGraphicsCaps().hasDeferredShading = true;
    // The last two cases each change one condition of the first, showing that neither deferred
    // shading nor multisampling alone leads to the intermediate texture.
    struct Case
    {
        int path;
        int samples;
        int targetType;
    } cases[] = {
        {kRenderPathDeferred, 4, kCameraTargetIntermediate},
        {kRenderPathDeferred, 1, kCameraTargetTexture},
        {kRenderPathForward, 4, kCameraTargetTexture},
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = NewPlayerTestObject<RenderTexture>();
        texture->SetWidth(64);
        texture->SetHeight(32);
        texture->SetAntiAliasing(c.samples);
        Camera* camera = NewCamera("target");
        camera->SetTargetTextureBuffers(texture, texture->GetInstanceID(), 0, nullptr, RenderSurfaceHandle(), nullptr);
        camera->SetRenderingPath(c.path);
        // Turned off so that HDR cannot be the reason for an intermediate texture.
        camera->SetHDR(false);
        // Checks that the ID resolves to the texture; otherwise the target type below would be
        // judged for the wrong target.
        ASSERT_EQ(texture, camera->GetTargetTexture());
        dynamic_array<PPtr<Camera>> list(kMemTempAlloc);
        list.push_back(PPtr<Camera>(camera));
        std::vector<CameraStack> stacks;
        FindCameraStacks(list, stacks);
        ASSERT_EQ(1u, stacks.size());
        CameraStackRenderingState state;
        state.BeginRenderingStack(stacks[0], true);
        EXPECT_EQ(c.targetType, state.GetTargetType()) << c.path << " " << c.samples;
        Destroy(camera);
        DestroySingleObject(texture);
    }
}

TEST_F(CameraCullTest, AFailedBuiltinTextureWarnsAndStaysNull)
{
    // No temporary pool in this process: every request fails.
    ASSERT_EQ(nullptr, GetRenderBufferManagerPtr());
    CameraStackRenderingState state;
    LogCapture log;
    // Type 4, size 64x32, depth format 0 and colour format 7 are the values that must reappear in
    // the warning.
    EXPECT_EQ(nullptr, state.GetOrCreateBuiltinRT(4, 64, 32, DepthBufferFormat(0), RenderTextureFormat(7), 0, 0, 0, 1));
    EXPECT_EQ(1u, log.Count("Failed to create temporary builtin render texture (type 4 size 64x32 color format 7 depth "
                            "format 0)"))
        << log.Text();
    // Asking again without creating shows that the failed request left no entry behind for type 4.
    EXPECT_EQ(nullptr, state.GetBuiltinRT(4));
}

// Local-light casters are culled for shadow masks only when the scene's
// lightmap settings use them and the quality level mixes them in fully (mode 0).
TEST_F(CameraCullTest, TheShadowmaskCullFlagNeedsTheSettingsFlagAndQualityMode0)
{
    Camera* camera = OnSurface("shadowmask");
    QualitySettings* quality = Quality();
    LightmapSettings* lightmaps = NewPlayerTestObject<LightmapSettings>();
    lightmaps->Reset();
    // The first case meets all conditions and each other case breaks one. In the last, the flag is
    // set on the object but the object is not registered, so the cull cannot see it.
    struct Case
    {
        bool settings, useShadowmask;
        int mode;
        bool expected;
    } cases[] = {{true, true, 0, true}, {true, true, 1, false}, {true, false, 0, false}, {false, true, 0, false}};
    for (const Case& c : cases)
    {
        SetManagerPtrInContext(kLightmapSettings, c.settings ? lightmaps : nullptr);
        lightmaps->SetUseShadowmask(c.useShadowmask);
        quality->GetCurrent().shadowmaskMode = c.mode;
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(c.expected, results.sceneCullParameters.useShadowmask)
            << c.settings << c.useShadowmask << c.mode;
    }
    // Unregistered before it is destroyed, so the context does not keep a pointer to a dead
    // object.
    SetManagerPtrInContext(kLightmapSettings, nullptr);
    DestroySingleObject(lightmaps);
}
