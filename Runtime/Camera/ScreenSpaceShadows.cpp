/*
 * Draws a full-screen quad that turns a light's shadow map into a mask the size of the camera's
 * viewport. The main function gets the material, sets the shadow keywords, clears a pooled target,
 * then picks a sub-shader with the filter and projection helpers and draws with it. Order matters:
 * keywords and texture are set before the pass is applied, and the shadow map goes back to the
 * pool only after the draw. The material pointer is shared by all calls, and the light's command
 * buffers run before and after the quad.
 */
#include "Runtime/Camera/ScreenSpaceShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Light events around the mask.
constexpr int kLightEventBeforeScreenspaceMask = 2;
constexpr int kLightEventAfterScreenspaceMask = 3;

// Filled in on demand by ComputeScreenSpaceShadowMap; ForgetScreenSpaceShadowMaterial only drops
// the pointer, after which a later call can fetch a material anew.
Material* s_ScreenSpaceShadowMaterial = nullptr;

void ReleaseShadowMap(RenderTexture* shadowMap)
{
    if (shadowMap != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
}

void RunLightEvents(const ActiveLight& light, int event, ShaderPassContext& pass)
{
    // Without commands for this event no queue is built. With commands, they get a fresh queue
    // that lives only for this call.
    if (light.lightData == nullptr || light.lightData->renderEvents.GetCommandBuffers(event).empty())
        return;
    RenderNodeQueue queue(kMemTempAlloc);
    light.lightData->renderEvents.ExecuteCommandBuffers(event, 0xFFFFFFFFu, pass, queue, nullptr,
                                                        light.lightData->instanceID);
}

int SubShaderTagged(const Shader& shader, const char* value)
{
    return shader.GetSubShaderWithTagValue(shadertag::GetShaderTagID("ShadowmapFilter"),
                                           shadertag::GetShaderTagID(value));
}
} // namespace

bool SoftShadowFilteringInForce(int shadowType)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The device has to be known to exist before GetGfxDevice is used further down, and absent
    // settings count as no soft filtering.
    if (build == nullptr || quality == nullptr || !IsGfxDevice())
        return false;
    const QualitySettings::QualitySetting& level = quality->GetCurrent();
    return build->hasShadows && build->hasSoftShadows && shadowType == kShadowSoft &&
           quality->GetShadowDistanceForRendering() > 0.0f && GetGfxDevice().GetRenderer() != kGfxRendererOpenGLES20 &&
           level.shadows > 1 && (GetGraphicsCaps().shaderCaps & kShaderRequireDeferredPaths) != 0;
}

bool ScreenSpaceShadowsForceInverseProjection(const Camera& camera)
{
    if (camera.GetState().implicitProjectionMatrix)
        return false;
    // An affine matrix has the bottom row 0, 0, 0, 1, as an orthographic one does, and gives
    // false. A perspective matrix with the row 0, 0, -1, 0 fails the third comparison and gives
    // true.
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    return projection.Get(3, 0) != 0.0f || projection.Get(3, 1) != 0.0f || projection.Get(3, 2) != 0.0f ||
           projection.Get(3, 3) != 1.0f;
}

int ScreenSpaceShadowSubShader(const Shader& shader, bool soft, bool forcedInverseProjection)
{
    int index = -1;
    if (soft && forcedInverseProjection)
    {
        // Falls back in steps: the variant with the inverse projection, then plain PCF_SOFT, then
        // sub-shader 0.
        index = SubShaderTagged(shader, "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
        if (index < 0)
            index = SubShaderTagged(shader, "PCF_SOFT");
    }
    else if (soft)
        index = SubShaderTagged(shader, "PCF_SOFT");
    else if (forcedInverseProjection)
        index = SubShaderTagged(shader, "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    // Hard shadows without a forced inverse look up no tag and arrive here with -1, so they get
    // sub-shader 0 like a failed lookup.
    return index < 0 ? 0 : index;
}

void ForgetScreenSpaceShadowMaterial()
{
    s_ScreenSpaceShadowMaterial = nullptr;
}

RenderTexture* ComputeScreenSpaceShadowMap(Camera& camera, const ActiveLight& light, RenderTexture* shadowMap,
                                           int shadowType, int projection, ShaderPassContext& pass, int flags)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const BuiltinShaderSettings* setting =
        settings != nullptr ? &settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows) : nullptr;
    if (setting != nullptr && setting->m_Mode != 0)
        setting->CreateMaterialIfNeeded(&s_ScreenSpaceShadowMaterial, 1);
    Material* material = s_ScreenSpaceShadowMaterial;
    if (setting == nullptr || setting->m_Mode == 0 || material == nullptr || material->GetShader() == nullptr)
    {
        LogRepeatingStringWithFlags("Screenspace cascaded shadow map support is disabled in graphics settings",
                                    kLogMessageFlagError);
        ReleaseShadowMap(shadowMap);
        return nullptr;
    }

    ShaderKeywordSet& keywords = pass.keywords;
    // The pass context belongs to the caller and can still carry keywords from earlier work, so
    // they are cleared before this pass sets its own.
    for (int bit = kKeywordShadowsDepth; bit <= kKeywordShadowsSplitSpheres; ++bit)
        keywords.Disable(bit);
    keywords.Enable(kKeywordShadowsDepth);
    const bool splitSpheres = shadowType != kShadowNone && projection == 1;
    if (splitSpheres)
        keywords.Enable(kKeywordShadowsSplitSpheres);

    GfxDevice& device = GetGfxDevice();
    const RectT<int> viewport = camera.GetScreenViewportRectInt();
    RenderTexture* mask =
        GetRenderBufferManager().GetTempBuffer(viewport.width, viewport.height, kDepthFormatNone, kRTFormatARGB32, 0, 1);
    if (mask == nullptr)
    {
        ReleaseShadowMap(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(mask, 0, -1, 0, uint32_t(flags));
    device.Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);

    DeviceMVPMatricesState saved(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, device);
    material->SetTexture(Lumaq::FastPropertyName("_ShadowMapTexture"), shadowMap);
    // Runs before SetPassSlow, so state changed by these commands cannot come between the applied
    // pass and the quad.
    RunLightEvents(light, kLightEventBeforeScreenspaceMask, pass);

    Shader& shader = *material->GetShader();
    const int subShader = ScreenSpaceShadowSubShader(shader, SoftShadowFilteringInForce(shadowType),
                                                     ScreenSpaceShadowsForceInverseProjection(camera));
    // The returned channels tell ImmediateBegin which vertex data the pass reads, so this has to
    // precede the quad.
    const ShaderChannelMask channels = material->SetPassSlow(0, pass, subShader);

    // Far-plane corner rays in view space, z = far, in the quad's vertex order.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float farPlane = camera.GetProjectionFar();
    Matrix4x4f worldToView;
    // Camera space looks down negative z; the flip makes the rays' z positive. With a far plane of
    // 1000 each ray ends at z = 1000.
    worldToView.SetScale(Vector3f(1, 1, -1));
    worldToView *= camera.GetWorldToCameraMatrix();
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
        rays[i] = worldToView.MultiplyPoint3(
            camera.ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], farPlane)));
    device.SetWorldMatrix(Matrix4x4f::identity);

    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateTexCoord(0, corners[i][0], corners[i][1], 0.0f);
        device.ImmediateTexCoord(1, rays[i].x, rays[i].y, rays[i].z);
        // Emits the vertex with the two coordinates set just above. The depth 0.1 lies inside the
        // -1 to 100 range loaded for the projection.
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.1f);
    }
    device.ImmediateEnd();

    ReleaseShadowMap(shadowMap);
    // From here on the keywords are for whoever draws with this pass context next, so the mask
    // pass's own choice is replaced.
    if (shadowType == kShadowSoft)
        keywords.Enable(kKeywordShadowsSoft);
    else
        keywords.Disable(kKeywordShadowsSoft);
    if (splitSpheres)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    for (int bit = kKeywordShadowsDepth; bit <= kKeywordShadowsCube; ++bit)
        keywords.Disable(bit);
    keywords.Enable(kKeywordShadowsScreen);
    // Runs after the keyword switch, so these commands see the state that the caller will get.
    RunLightEvents(light, kLightEventAfterScreenspaceMask, pass);
    return mask;
}
