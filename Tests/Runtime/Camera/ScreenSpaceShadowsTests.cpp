/*
 * Checks the step that turns a directional light's shadow map into a screen-space mask, along with
 * the choices around it: sub-shader, inverse projection, soft filtering and reuse of the material.
 * The fixture installs its own graphics settings, a material hook and a render texture pool, whose
 * count of buffers in use shows who owns what. The compute call takes over the shadow map and
 * returns it to the pool whether or not it succeeds, while a mask belongs to the caller. Keywords
 * for the later lighting passes are edited in the ShaderPassContext handed in. The material and
 * the record of messages already logged outlive a call, so setup resets both.
 */
#include "Runtime/Camera/ScreenSpaceShadows.h"

#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace renderlooptests;

namespace
{
constexpr const char* kDisabled = "Screenspace cascaded shadow map support is disabled in graphics settings";
// Indices into the keyword set of a ShaderPassContext; they have to agree with the keywords the
// compute call switches.
constexpr int kDepth = 5, kScreen = 6, kCube = 7, kSoft = 8, kSplitSpheres = 9;

class ScreenSpaceShadowsTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Pool = std::make_unique<ScopedRenderTexturePool>();
        m_SavedHooks = GetCameraRenderHooks();
        // Starts from the current hooks and replaces one, so the others keep working. TearDown
        // puts the saved set back.
        CameraRenderHooks hooks = m_SavedHooks;
        hooks.createMaterialIfNeeded = [](Material** slot, Shader& shader) {
            // Makes a material when the slot is empty or holds one for another shader; otherwise
            // the existing one is used again.
            if (*slot == nullptr || (*slot)->GetShader() != &shader)
                *slot = Material::CreateMaterial(shader, 0);
        };
        SetCameraRenderHooks(hooks);
        m_Settings = NewPlayerTestObject<GraphicsSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        m_Light.type = kLightDirectional;
        m_Light.shadowType = kShadowHard;
        m_Active.lightData = &m_Light;
        // The remembered material would otherwise carry over from an earlier test, and messages
        // already reported there would stay silent here.
        ForgetScreenSpaceShadowMaterial();
        ClearRepeatingLogMessageState();
        // The recording device runs no programs; the mask quad needs a vertex stage.
        Device().SetActiveShaderStages(1u << kShaderVertex);
    }
    void TearDown() override
    {
        ForgetScreenSpaceShadowMaterial();
        // The settings are unregistered before they are destroyed, so the context does not keep a
        // pointer to a dead object. The pool goes before the base teardown, in the reverse order
        // of SetUp.
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        SetCameraRenderHooks(m_SavedHooks);
        m_Pool.reset();
        RenderLoopTest::TearDown();
    }

    // Sub-shaders with these "ShadowmapFilter" values ("" no tag), one pass each.
    Shader* NewFilterShader(const std::vector<std::string>& filters)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // The capabilities are global. The first check keeps repeated calls from adding the type
        // twice, the second keeps the write inside the array.
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        Shader* shader = NewPlayerTestObject<Shader>();
        shader->GetParsedForm()->m_Name = "Test/ScreenSpaceShadows";
        for (const std::string& filter : filters)
        {
            // Sub-shaders are added in the order of the filters, so a filter's position is the
            // index that ScreenSpaceShadowSubShader is expected to return.
            Lumaq::SerializedSubShader sub;
            sub.m_Passes.push_back(TestPass("S", ""));
            // An empty string leaves the tag out altogether instead of storing an empty value.
            if (!filter.empty())
                sub.m_Tags.tags[shadertag::GetShaderTagID("ShadowmapFilter")] =
                    shadertag::GetShaderTagID(core::string(filter.c_str()));
            shader->GetParsedForm()->m_SubShaders.push_back(sub);
        }
        BuildTestShader(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }
    RenderTexture* NewShadowMap()
    {
        return GetRenderBufferManager().GetTempBuffer(256, 256, kDepthFormatMin16bits_NoStencil, kRTFormatShadowMap, 0, 1);
    }
    void UseFilterShader()
    {
        BuiltinShaderSettings& setting = m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows);
        setting.m_Mode = 1;
        // The setting refers to the shader by instance ID. Mode 1 with a valid ID enables the
        // feature; mode 0, or no shader behind the ID, makes the compute call return null.
        setting.m_ShaderID =
            NewFilterShader({"", "PCF_SOFT", "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS", "HardShadow_FORCE_INV_PROJECTION_IN_PS"})
                ->GetInstanceID();
    }

    std::unique_ptr<ScopedRenderTexturePool> m_Pool;
    CameraRenderHooks m_SavedHooks;
    GraphicsSettings* m_Settings = nullptr;
    SharedLightData m_Light{kMemTempAlloc};
    ActiveLight m_Active;
};

// However many frames ask, the disabled setting is reported once, no mask is
// made and every shadow map goes back to the pool.
TEST_F(ScreenSpaceShadowsTest, DisabledSettingLogsOnceAndReturnsTheMapToThePool)
{
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Mode = 0;
    LogCapture log;
    ShaderPassContext pass(kMemTempAlloc);
    // A map that was not returned would raise the count in the first frame, and a message logged
    // per frame would make the final count 20.
    for (int frame = 0; frame < 20; ++frame)
    {
        RenderTexture* map = NewShadowMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 1);
        EXPECT_EQ(ComputeScreenSpaceShadowMap(*m_Camera, m_Active, map, kShadowHard, 1, pass, 0), nullptr);
        EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 0) << "frame " << frame;
    }
    EXPECT_EQ(log.Count(kDisabled), 1u) << log.Text();

    // No shader behind an enabled setting is the same failure.
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Mode = 1;
    // The second failure uses the same message, so it would be swallowed without this reset. The
    // capture still holds the first one, hence the count of 2 below.
    ClearRepeatingLogMessageState();
    EXPECT_EQ(ComputeScreenSpaceShadowMap(*m_Camera, m_Active, NewShadowMap(), kShadowHard, 1, pass, 0), nullptr);
    EXPECT_EQ(log.Count(kDisabled), 2u);
    EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 0);
}

// The mask is the caller's; the map went back; the lighting passes see the
// mask keyword alone, with the soft and sphere keywords from the light.
TEST_F(ScreenSpaceShadowsTest, MaskLeavesShadowsScreenOnAndTheOtherMapKeywordsOff)
{
    UseFilterShader();
    struct Case
    {
        int shadowType, projection;
        bool soft, spheres;
    } cases[] = {{kShadowHard, 1, false, true}, {kShadowSoft, 0, true, false}, {kShadowNone, 1, false, false}};
    // The sphere keyword needs both a light with shadows and projection 1: hard with 1 turns it
    // on, soft with 0 and none with 1 do not. The soft keyword follows the shadow type alone.
    for (const Case& c : cases)
    {
        ShaderPassContext pass(kMemTempAlloc);
        // Switched on beforehand, as if left over from another light, so the checks below prove
        // that the call turns them off and does not just leave them off. The soft one must survive
        // only for the soft light.
        pass.keywords.Enable(kDepth);
        pass.keywords.Enable(kCube);
        pass.keywords.Enable(kSoft);
        RenderTexture* mask =
            ComputeScreenSpaceShadowMap(*m_Camera, m_Active, NewShadowMap(), c.shadowType, c.projection, pass, 0);
        ASSERT_NE(mask, nullptr);
        EXPECT_STREQ(mask->GetName(), "Screenspace ShadowMap");
        EXPECT_EQ(mask->GetColorFormat(), kRTFormatARGB32);
        EXPECT_EQ(GetRenderBufferManager().GetInUseCount(), 1) << "only the mask is in use";
        EXPECT_TRUE(pass.keywords.IsEnabled(kScreen));
        EXPECT_FALSE(pass.keywords.IsEnabled(kDepth));
        EXPECT_FALSE(pass.keywords.IsEnabled(kCube));
        EXPECT_EQ(pass.keywords.IsEnabled(kSoft), c.soft) << c.shadowType;
        EXPECT_EQ(pass.keywords.IsEnabled(kSplitSpheres), c.spheres) << c.shadowType << " " << c.projection;
        // Unbinds the current target first, so a texture that goes back to the pool is not still
        // the active one.
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseTempBuffer(mask);
    }
}

// Filters by tag: the soft forced one falls back to plain soft; anything
// without a match takes sub-shader 0.
TEST_F(ScreenSpaceShadowsTest, SubShaderFollowsTheFilterTag)
{
    Shader* all = NewFilterShader(
        {"", "PCF_SOFT", "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS", "HardShadow_FORCE_INV_PROJECTION_IN_PS"});
    // Has no forced soft filter, so a soft forced request ends at "PCF_SOFT", index 2. A hard
    // forced request matches the tag at index 0. A hard request that is not forced gives 0 as
    // well, although that sub-shader is tagged and the untagged one is at index 1: the fallback is
    // the first sub-shader, not the first without a tag.
    Shader* softOnly = NewFilterShader({"HardShadow_FORCE_INV_PROJECTION_IN_PS", "", "PCF_SOFT"});
    Shader* plain = NewFilterShader({""});
    struct Case
    {
        Shader* shader;
        bool soft, forced;
        int expected;
    } cases[] = {
        {all, false, false, 0},     {all, true, false, 1},      {all, true, true, 2},  {all, false, true, 3},
        {softOnly, true, true, 2},  {softOnly, false, false, 0}, {softOnly, false, true, 0},
        {plain, true, true, 0},     {plain, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenSpaceShadowSubShader(*c.shader, c.soft, c.forced), c.expected)
            << c.shader->GetParsedForm()->m_SubShaders.size() << " sub-shaders, soft " << c.soft << " forced "
            << c.forced;
}

// Only a camera's own projection that is not affine forces the inverse
// projection; the implicit one never does.
TEST_F(ScreenSpaceShadowsTest, OnlyAnOwnPerspectiveProjectionForcesTheInverse)
{
    EXPECT_FALSE(ScreenSpaceShadowsForceInverseProjection(*m_Camera));
    Matrix4x4f perspective;
    // The last row of a perspective matrix is (0, 0, -1, 0), which makes w depend on depth. An
    // affine matrix, such as the orthographic one below, ends in (0, 0, 0, 1).
    perspective.SetPerspective(60, 1.5f, 0.3f, 100);
    m_Camera->SetProjectionMatrix(perspective);
    EXPECT_TRUE(ScreenSpaceShadowsForceInverseProjection(*m_Camera));
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 2, -1, 1, 0.1f, 50);
    m_Camera->SetProjectionMatrix(ortho);
    EXPECT_FALSE(ScreenSpaceShadowsForceInverseProjection(*m_Camera));
    // Drops the camera's own matrix, so the answer is false again whatever the implicit projection
    // is.
    m_Camera->ResetProjectionMatrix();
    EXPECT_FALSE(ScreenSpaceShadowsForceInverseProjection(*m_Camera));
}

// Soft filtering needs every switch at once; each row turns one off.
TEST_F(ScreenSpaceShadowsTest, SoftFilteringNeedsBuildQualityAndDevice)
{
    BuildSettings* build = NewPlayerTestObject<BuildSettings>();
    // The managers are looked up through the context, so they must be registered before
    // SoftShadowFilteringInForce is called.
    SetManagerPtrInContext(kBuildSettings, build);
    QualitySettings* quality = NewPlayerTestObject<QualitySettings>();
    quality->Reset();
    SetManagerPtrInContext(kQualitySettings, quality);
    struct Case
    {
        const char* what;
        bool hasShadows, hasSoft;
        int shadowType, levelShadows;
        float distance;
        bool capsBit;
        bool expected;
    } cases[] = {
        {"all on", true, true, kShadowSoft, 2, 150, true, true},
        {"no shadows in the build", false, true, kShadowSoft, 2, 150, true, false},
        {"no soft shadows in the build", true, false, kShadowSoft, 2, 150, true, false},
        {"hard light", true, true, kShadowHard, 2, 150, true, false},
        {"level hard only", true, true, kShadowSoft, 1, 150, true, false},
        {"no distance", true, true, kShadowSoft, 2, 0, true, false},
        {"no capability bit", true, true, kShadowSoft, 2, 150, false, false},
    };
    // Every row derives its value from this copy, so clearing the bit in one row does not affect
    // the next, and the global value can be put back at the end.
    const uint32_t savedCaps = GetGraphicsCaps().shaderCaps;
    for (const Case& c : cases)
    {
        build->hasShadows = c.hasShadows;
        build->hasSoftShadows = c.hasSoft;
        // Level value 2 allows soft shadows and 1 only hard ones. A shadow distance of 0 rules out
        // soft filtering whatever the level says.
        quality->GetCurrent().shadows = c.levelShadows;
        quality->GetCurrent().shadowDistance = c.distance;
        GetGraphicsCaps().shaderCaps = c.capsBit ? savedCaps | kShaderRequireDeferredPaths
                                                 : savedCaps & ~uint32_t(kShaderRequireDeferredPaths);
        EXPECT_EQ(SoftShadowFilteringInForce(c.shadowType), c.expected) << c.what;
    }
    GetGraphicsCaps().shaderCaps = savedCaps;
    // As in TearDown, the managers leave the context before they are destroyed.
    SetManagerPtrInContext(kQualitySettings, nullptr);
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroySingleObject(quality);
    DestroySingleObject(build);
}
} // namespace

namespace
{
// The hook below captures nothing, so it counts through this variable, which the test sets to 0
// before use.
int s_MaterialsCreated = 0;
}

// The ordered clean-up forgets the material (it goes with the other objects):
// the next mask makes a new one instead of using the old pointer.
TEST_F(ScreenSpaceShadowsTest, CleanupShadowsForgetsTheMaterial)
{
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.createMaterialIfNeeded = [](Material** slot, Shader& shader) {
        // Unlike the fixture's hook, this one ignores which shader the material has. A new
        // material is therefore made only when the slot has been emptied, and that is what the
        // test counts.
        if (*slot != nullptr)
            return;
        *slot = Material::CreateMaterial(shader, 0);
        ++s_MaterialsCreated;
    };
    SetCameraRenderHooks(hooks);
    s_MaterialsCreated = 0;
    UseFilterShader();
    ShaderPassContext pass(kMemTempAlloc);
    // The first round creates the material, the second finds it in the slot, and the third creates
    // another because the clean-up emptied the slot. That gives 2; a pointer kept past the
    // clean-up would give 1, and a material per mask would give 3.
    for (const bool cleanup : {false, false, true})
    {
        if (cleanup)
            CleanupShadows(nullptr);
        RenderTexture* mask = ComputeScreenSpaceShadowMap(*m_Camera, m_Active, NewShadowMap(), kShadowHard, 1, pass, 0);
        ASSERT_NE(mask, nullptr);
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseTempBuffer(mask);
    }
    EXPECT_EQ(s_MaterialsCreated, 2);
}
