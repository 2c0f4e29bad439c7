/*
 * Renders a test camera on a recording device and checks which depth and depth-normals textures it
 * draws, under which names shaders find them and when they are gone again. The fixture attaches a
 * marker buffer to camera events 0 to 3, so a render leaves a list of the event numbers it raised.
 * A render callback notes the camera's textures and keywords in mid-render, because the camera
 * gives its textures up when the render ends. The tests change path, mode, capabilities and
 * settings case by case and compare both records with the expected ones.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Kept at file scope because the marker callback is a plain function that receives nothing but an
// int. Render empties the list first, so the events of one case don't leak into the next.
std::vector<int> s_Events;

void RecordEvent(int eventID)
{
    s_Events.push_back(eventID);
}

// The texture published under the name, or the null ID.
TextureID Published(const char* name)
{
    // Looks at the shared pass context at the moment of the call. Called from the render callback
    // it shows what the scene's shaders would get; called after the render it shows what was left
    // behind.
    const ShaderPropertySheet::TextureProperty* property =
        g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName(name));
    return property != nullptr ? property->texEnv.textureID : TextureID();
}

// What the render loop sees: the camera's textures and the published ones.
struct TexturesSeen : Camera::PerformRenderFunction
{
    // Both pointers stay null when the camera has no such texture or the callback isn't reached.
    // After the render they point at textures that went back to the pool, which are still readable
    // until the pool is cleaned up in TearDown.
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    TextureID publishedDepth, publishedDepthNormals;
    bool softParticles = false;
    void operator()(Camera& camera, RenderingPath, CullResults&) override
    {
        // Keyword 22 is the one the soft-particles test switches on before its renders. It is read
        // here since the state that counts is the one in force while the scene draws.
        softParticles = g_SharedPassContext->keywords.IsEnabled(22);
        // Built-in textures 3 and 4 must be the same objects as the two getters return, also when
        // both are null.
        depth = camera.GetBuiltinRenderTexture(3);
        depthNormals = camera.GetBuiltinRenderTexture(4);
        EXPECT_EQ(depth, camera.GetDepthTexture());
        EXPECT_EQ(depthNormals, camera.GetDepthNormalsTexture());
        publishedDepth = Published("_CameraDepthTexture");
        publishedDepthNormals = Published("_CameraDepthNormalsTexture");
    }
};

// Gives every test a camera with marker buffers, permissive graphics capabilities, an empty
// texture pool and its own graphics settings. TearDown has to undo all of it, because the
// capabilities, the pool and the manager pointers are shared by the whole process.
class CameraDepthTexturesTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device.Start();
        // A full copy, taken before the reference below changes the global capabilities in place.
        // TearDown writes it back, which also covers what single tests change later.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        // With every format supported, a texture that isn't drawn is missing because of the case
        // under test. The first test withdraws the depth format again for one row.
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        caps.hasDeferredShading = true;
        caps.hasLegacyDeferredLighting = true;
        RenderBufferManager::InitRenderBufferManager();
        m_Settings = NewPlayerTestObject<GraphicsSettings>();
        m_Settings->Reset();
        // The settings are reached through the context's manager pointer, so TearDown clears that
        // pointer before it destroys the object.
        SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        m_NormalsShader = NewPlayerTestObject<Shader>();
        // The setting names the shader by instance ID and doesn't keep it alive, so the fixture
        // holds the shader object until TearDown.
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDepthNormals).m_ShaderID =
            m_NormalsShader->GetInstanceID();
        m_Camera = NewCamera("depth");
        // Temporaries of the camera's size measure the render manager's current camera.
        GetRenderManager().SetCurrentCameraAndStackState(m_Camera, nullptr);
        // Each event gets a buffer that records the event's own number: raising event 2 appends 2
        // to the list. The order of the list is thus the order in which the camera raised the
        // events.
        for (int event = 0; event < 4; ++event)
        {
            RenderingCommandBuffer* buffer =
                VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Depth event");
            CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordEvent, event);
            // The last argument is the pass mask; a buffer added with mask 0 would not run.
            m_Camera->GetRenderEventsContext().AddCommandBuffer(event, buffer, 1);
            // The camera's events context holds a reference of its own, so the creating one is
            // dropped at once and the buffer goes away with the camera.
            buffer->Release();
        }
    }
    void TearDown() override
    {
        // The render manager must let go of the camera before the camera is destroyed. After that
        // the settings, the pool, the capabilities and the device follow, with the base fixture
        // last since the others were built on top of it.
        GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
        Destroy(m_Camera);
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_NormalsShader);
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        GetGraphicsCaps() = m_SavedCaps;
        m_Device.TearDown();
        CameraTest::TearDown();
    }
    // The depth events one render raises.
    std::vector<int> Render(TexturesSeen& seen)
    {
        s_Events.clear();
        CullResults results;
        // The cull has to come first: the render takes its results as input, and both use the
        // settings the test has just made on the camera.
        m_Camera->Cull(results);
        m_Camera->CustomRender(results, *g_SharedPassContext, nullptr, 0, &seen, nullptr);
        return s_Events;
    }

    CameraRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    GraphicsSettings* m_Settings = nullptr;
    Shader* m_NormalsShader = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

// Which textures a render draws (events 0 and 1 around the depth texture, 2
// and 3 around the depth-normals texture): the deferred paths give normals
// from the G-buffer and their depth when depth textures carry stencil.
TEST_F(CameraDepthTexturesTest, TheModePathAndCapabilitiesChooseTheTextures)
{
    // The mode is a bit mask: 1 asks for depth, 2 for depth-normals and 3 for both. The last field
    // lists the events expected in order, from which the loop also derives which textures must
    // exist.
    struct Case
    {
        const char* what;
        int path;
        uint32_t mode;
        bool stencilInDepth;
        bool depthFormat;
        int normalsSetting;
        std::vector<int> events;
    };
    // The first row asks for depth-normals on the deferred path: events 2 and 3 stay away because
    // the G-buffer has the normals, yet 0 and 1 appear because the stencil isn't in the depth
    // texture. The second row changes just that capability and the list becomes empty.
    const Case cases[] = {
        {"deferred, depth-normals: depth alone", kRenderPathDeferred, 2, false, true, 1, {0, 1}},
        {"deferred, depth-normals, stencil in depth: none", kRenderPathDeferred, 2, true, true, 1, {}},
        {"deferred, depth, stencil in depth: none", kRenderPathDeferred, 1, true, true, 1, {}},
        {"deferred, nothing asked: depth", kRenderPathDeferred, 0, false, true, 1, {0, 1}},
        {"pre-pass, both asked: depth alone", kRenderPathPrePass, 3, false, true, 1, {0, 1}},
        {"forward, nothing asked", kRenderPathForward, 0, false, true, 1, {}},
        {"forward, depth", kRenderPathForward, 1, true, true, 1, {0, 1}},
        {"forward, both", kRenderPathForward, 3, false, true, 1, {0, 1, 2, 3}},
        {"forward, depth-normals", kRenderPathForward, 2, false, true, 1, {2, 3}},
        {"forward, depth-normals with the setting off", kRenderPathForward, 2, false, true, 0, {}},
        {"forward, depth without depth render textures", kRenderPathForward, 1, false, false, 1, {}},
    };
    for (const Case& c : cases)
    {
        // All inputs are written anew for each row, so a row that withdraws the depth format or
        // the normals setting has no effect on the next one.
        GetGraphicsCaps().hasStencilInDepthTexture = c.stencilInDepth;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = c.depthFormat;
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDepthNormals).m_Mode = c.normalsSetting;
        m_Camera->SetRenderingPath(c.path);
        m_Camera->SetDepthTextureMode(c.mode);
        TexturesSeen seen;
        EXPECT_EQ(Render(seen), c.events) << c.what;
        // Makes sure the camera really used the path asked for; a fallback to another path could
        // give a matching event list for the wrong reason.
        EXPECT_EQ(m_Camera->GetRenderingPathInUse(), c.path) << c.what;
        // Event 0 stands for the depth texture and event 2 for the depth-normals texture. For {0,
        // 1, 2, 3} both flags are true, for {2, 3} just the second, for an empty list neither.
        const bool depth = std::find(c.events.begin(), c.events.end(), 0) != c.events.end();
        const bool normals = std::find(c.events.begin(), c.events.end(), 2) != c.events.end();
        EXPECT_EQ(seen.depth != nullptr, depth) << c.what;
        EXPECT_EQ(seen.depthNormals != nullptr, normals) << c.what;
        EXPECT_EQ(m_Camera->GetDepthTexture(), nullptr) << c.what << ": released after the render";
        EXPECT_EQ(m_Camera->GetDepthNormalsTexture(), nullptr) << c.what;
    }
}

// The textures are temporary textures of the camera's size, named, point
// filtered, of the depth and the 8-bit colour format, published under both
// names while the camera renders and handed back to the pool afterwards.
TEST_F(CameraDepthTexturesTest, TexturesArePublishedTemporariesOfTheCameraSize)
{
    m_Camera->SetRenderingPath(kRenderPathForward);
    m_Camera->SetDepthTextureMode(3);
    TexturesSeen seen;
    Render(seen);
    // Asserted instead of expected, since everything below dereferences the two pointers.
    ASSERT_NE(seen.depth, nullptr);
    ASSERT_NE(seen.depthNormals, nullptr);
    const RectT<int> viewport = m_Camera->GetScreenViewportRectInt();
    struct Expected
    {
        RenderTexture* texture;
        const char* name;
        RenderTextureFormat format;
    } expected[] = {{seen.depth, "Camera DepthTexture", kRTFormatDepth},
                    {seen.depthNormals, "Camera DepthNormalsTexture", kRTFormatARGB32}};
    for (const Expected& e : expected)
    {
        EXPECT_STREQ(e.texture->GetName(), e.name);
        EXPECT_EQ(e.texture->GetColorFormat(), e.format) << e.name;
        EXPECT_EQ(e.texture->GetDepthFormat(), kDepthFormatMin24bits_Stencil) << e.name;
        EXPECT_EQ(e.texture->GetWidth(), viewport.width) << e.name;
        EXPECT_EQ(e.texture->GetHeight(), viewport.height) << e.name;
        EXPECT_EQ(e.texture->GetSettings().m_FilterMode, 0) << e.name;
    }
    // None in use and two free means that the render returned both textures without destroying
    // them. That is also why the pointers could still be read above.
    EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2);

    EXPECT_EQ(seen.publishedDepth, seen.depth->GetTextureID());
    EXPECT_EQ(seen.publishedDepthNormals, seen.depthNormals->GetTextureID());
    // The two names above were noted during the render, while these are looked up now, after it:
    // they must still lead to the textures although the camera has released them.
    EXPECT_EQ(Published("_LastCameraDepthTexture"), seen.depth->GetTextureID()) << "kept for later cameras";
    EXPECT_EQ(Published("_LastCameraDepthNormalsTexture"), seen.depthNormals->GetTextureID());
    // The second render asks for the same size and formats, so the pool can serve it from the free
    // entries and the pointer comes out equal.
    TexturesSeen again;
    Render(again);
    EXPECT_EQ(again.depth, seen.depth) << "the pool hands the same texture out again";
}

TEST_F(CameraDepthTexturesTest, BuiltinRenderTexturesOutsideADepthRender)
{
    RenderTexture* target = NewPlayerTestObject<RenderTexture>();
    target->SetWidth(8);
    target->SetHeight(8);
    target->Create();
    // Index 1 follows the active texture and index 2 the camera's current target, so both are set
    // by hand here, where no render does it.
    RenderTexture::SetActive(target);
    m_Camera->SetCurrentTargetTexture(target);
    EXPECT_EQ(m_Camera->GetBuiltinRenderTexture(1), target) << "the active texture";
    EXPECT_EQ(m_Camera->GetBuiltinRenderTexture(2), target) << "the current target";
    EXPECT_EQ(m_Camera->GetBuiltinRenderTexture(3), nullptr);
    EXPECT_EQ(m_Camera->GetBuiltinRenderTexture(4), nullptr);
    EXPECT_EQ(m_Camera->GetBuiltinRenderTexture(5), nullptr) << "no camera stack";
    // Both references are taken back before the texture they point to is destroyed.
    m_Camera->SetCurrentTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(target);
}

// "SOFTPARTICLES_ON" follows the quality level on perspective cameras that
// have a depth texture: the deferred paths' own, or one drawn here.
TEST_F(CameraDepthTexturesTest, SoftParticlesNeedAPerspectiveCameraWithDepth)
{
    QualitySettings* quality = NewPlayerTestObject<QualitySettings>();
    quality->Reset();
    SetManagerPtrInContext(kQualitySettings, quality);
    // With the stencil in the depth texture, a deferred camera draws no extra depth texture. The
    // deferred row therefore shows that the path's own depth is enough for the keyword.
    GetGraphicsCaps().hasStencilInDepthTexture = true;
    struct Case
    {
        const char* what;
        bool levelSoftParticles;
        bool orthographic;
        int path;
        uint32_t mode;
        bool keyword;
    } cases[] = {
        {"forward with a depth texture", true, false, kRenderPathForward, 1, true},
        {"forward with depth-normals only", true, false, kRenderPathForward, 2, false},
        {"forward without depth", true, false, kRenderPathForward, 0, false},
        {"deferred, its own depth", true, false, kRenderPathDeferred, 0, true},
        {"orthographic", true, true, kRenderPathForward, 1, false},
        {"the level without soft particles", false, false, kRenderPathForward, 1, false},
    };
    for (const Case& c : cases)
    {
        quality->GetCurrent().softParticles = c.levelSoftParticles;
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetRenderingPath(c.path);
        m_Camera->SetDepthTextureMode(c.mode);
        // Switched on before each render, so a row that expects it off proves that the render
        // turned it off and didn't merely leave it unset.
        g_SharedPassContext->keywords.Enable(22);
        TexturesSeen seen;
        Render(seen);
        EXPECT_EQ(seen.softParticles, c.keyword) << c.what;
    }
    m_Camera->SetOrthographic(false);
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(quality);
}

// A forward camera that asks for no depth texture still draws one when its
// shadowed sun is sampled in screen space: cascades on, the mask shader's
// setting on, shadows allowed; without any of those it draws none.
TEST_F(CameraDepthTexturesTest, AForwardCameraDrawsDepthForItsCascadedShadowedSunAtModeZero)
{
    LightManager::InitializeClass();
    QualitySettings* quality = NewPlayerTestObject<QualitySettings>();
    quality->Reset();
    SetManagerPtrInContext(kQualitySettings, quality);
    auto* build = static_cast<BuildSettings*>(
        Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
    SetManagerPtrInContext(kBuildSettings, build);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasShadows = true;
    caps.hasRenderToCubemap = true;
    GameObject* sun = NewPlayerTestGameObject("sun");
    Quaternionf rotation;
    // The sun shines along its +z axis, here mostly downwards. The up vector must not be parallel
    // to that direction, or the rotation would be undefined.
    LookRotationToQuaternion(Normalize(Vector3f(0.3f, -1.0f, 0.5f)), Vector3f(0, 0, 1), rotation);
    sun->QueryComponent<Transform>()->SetRotation(rotation);
    m_GameObjects.push_back(sun);
    Light* light = NewPlayerTestObject<Light>();
    light->Reset();
    light->SetType(kLightDirectional);
    sun->AddComponentInternal(light);
    sun->Activate();

    // The first row has everything on. Each row that expects no depth differs from it in exactly
    // one field, so each condition is shown to be necessary by itself.
    struct Case
    {
        const char* what;
        bool cascades;
        int maskSetting;
        int shadowType;
        int levelShadows;
        bool depth;
    } cases[] = {
        {"cascades and a shadowed sun", true, 1, kShadowHard, QualitySettings::kShadowsAll, true},
        {"soft shadows", true, 1, kShadowSoft, QualitySettings::kShadowsAll, true},
        {"no cascades", false, 1, kShadowHard, QualitySettings::kShadowsAll, false},
        {"the mask setting off", true, 0, kShadowHard, QualitySettings::kShadowsAll, false},
        {"a sun without shadows", true, 1, kShadowNone, QualitySettings::kShadowsAll, false},
        {"the level without shadows", true, 1, kShadowHard, QualitySettings::kShadowsDisable, false},
    };
    m_Camera->SetRenderingPath(kRenderPathForward);
    m_Camera->SetDepthTextureMode(0);
    for (const Case& c : cases)
    {
        // Written to the tier that the capabilities name as active, which is the one the render
        // looks at.
        m_Settings->GetTierSettings(int(caps.activeTier)).useCascadedShadowMaps = c.cascades;
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Mode = c.maskSetting;
        light->SetShadowType(ShadowType(c.shadowType));
        build->hasShadows = true;
        quality->GetCurrent().shadows = c.levelShadows;
        quality->GetCurrent().shadowDistance = 40.0f;
        TexturesSeen seen;
        const std::vector<int> events = c.depth ? std::vector<int>{0, 1} : std::vector<int>();
        EXPECT_EQ(Render(seen), events) << c.what;
        EXPECT_EQ(seen.depth != nullptr, c.depth) << c.what;
        // The second condition keeps a failed expectation above from becoming a null dereference.
        if (c.depth && seen.depth != nullptr)
        {
            EXPECT_EQ(seen.publishedDepth, seen.depth->GetTextureID()) << c.what;
        }
        // The need for depth is worked out for each render and must not be stored in the camera's
        // mode, or later renders would go on drawing depth after the shadows are gone.
        EXPECT_EQ(m_Camera->GetDepthTextureMode(), 0u) << c.what << ": the camera's own mode is left alone";
    }
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroySingleObject(build);
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(quality);
}
