/*
 * Renders a reflection probe, or the bare skybox when there is no probe, into the primary texture,
 * and convolves that texture's mip levels. Render picks a cube or a flat card by probe type, and
 * both borrow the single camera owned by ReflectionProbes, overwriting its settings each time. The
 * shadow distance in the quality settings and the skybox sun counter are global, so they are
 * changed just around the render and put back afterwards.
 */
#include "Runtime/Camera/ProbeRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapGPUUtility.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kClearSkybox = 1;
constexpr int kStandaloneRenderFlags = 4;

Transform* TransformOf(const Vorla::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// The probe's colour as the camera gets it: 8 bits a channel, opaque.
ColorRGBAf EightBitOpaque(const ColorRGBAf& color)
{
    // Clamps, then rounds to the nearest of 256 steps: 0.5 becomes 128 / 255, about 0.502, and
    // anything above 1 becomes 1.
    auto channel = [](float value) { return float(int(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f; };
    return ColorRGBAf(channel(color.r), channel(color.g), channel(color.b), 1.0f);
}

// The probe's camera settings shared by cube and card renders; answers the
// shadow distance to restore.
float ApplyProbeSettings(Camera& camera, const ReflectionProbe& probe)
{
    // The shadow distance is not a camera setting, so it has to be swapped globally. Each call
    // needs a matching RestoreShadowDistance with the returned value once the render is done.
    QualitySettings* quality = GetQualitySettingsPtr();
    const float saved = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
    if (quality != nullptr)
        quality->SetShadowDistanceTemporarily(probe.shadowDistance);
    camera.SetNear(probe.nearClip);
    camera.SetFar(probe.farClip);
    camera.SetClearFlags(probe.clearFlags);
    camera.SetBackgroundColor(EightBitOpaque(probe.backgroundColor));
    camera.SetCullingMask(probe.cullingMask);
    return saved;
}

void RestoreShadowDistance(float saved)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetShadowDistanceTemporarily(saved);
}

// The skybox is drawn without its sun while a cube renders.
struct SkyboxSunOff
{
    // A counter rather than a flag lets scopes nest, and the destructor lowers it on every way out
    // of the render.
    SkyboxSunOff() { ++Skybox::m_DisableSun; }
    ~SkyboxSunOff() { --Skybox::m_DisableSun; }
};
} // namespace

void PostProcessCullResultsForSkyboxProbes(const SceneNode*, const AABB*, IndexList& list, void*)
{
    // Emptying the visible list leaves no scene objects to draw, just the skybox.
    list.size = 0;
}

void ProbeRenderer::Render(ReflectionProbe* probe, int faceMask, bool occlusionCulling)
{
    if (primary == nullptr)
        return;
    // A null probe means a skybox cube. The face mask plays no part for a card, and other probe
    // types render nothing.
    if (probe != nullptr && probe->type == ReflectionProbe::kTypeCard)
        RenderQuad(*probe, *primary, occlusionCulling);
    else if (probe == nullptr || probe->type == ReflectionProbe::kTypeCube)
        RenderCube(probe, *primary, faceMask, occlusionCulling);
}

uint32_t ProbeRenderer::Convolve(bool levelBelowInPlace, int faceMask, int firstLevel, uint32_t lastLevel, bool finalPass)
{
    // Without mip levels there is nowhere to store convolved results, so the answer is 0.
    if (primary == nullptr || (primary->GetDesc().flags & RenderTexture::kMipMap) == 0)
        return 0;
    return CubemapGPUConvolution(primary, secondary, levelBelowInPlace, faceMask, firstLevel, lastLevel, finalPass);
}

void ProbeRenderer::RenderCube(ReflectionProbe* probe, RenderTexture& cubemap, int faceMask, bool occlusionCulling)
{
    // 63 has all six face bits set. With fewer faces the old colour must survive, because the
    // faces left out are not drawn again.
    cubemap.DiscardContents(faceMask == 63, true);
    ReflectionProbes* probes = GetReflectionProbesPtr();
    Camera* camera = probes != nullptr ? probes->GetCamera() : nullptr;
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    if (cameraTransform == nullptr)
        return;
    // Cube faces follow the world axes, so a probe's own rotation has no effect.
    cameraTransform->SetRotation(Quaternionf::identity);
    camera->SetOrthographic(false);
    camera->SetHDR(IsHDRRTFormat(cubemap.GetColorFormat()));
    SkyboxSunOff sunOff;
    if (probe == nullptr)
    {
        cameraTransform->SetPosition(Vector3f(0, 0, 0));
        camera->SetClearFlags(kClearSkybox);
        camera->SetAspect(1.0f);
        camera->StandaloneRenderToCubemap(&cubemap, faceMask, &PostProcessCullResultsForSkyboxProbes, nullptr, 1);
        return;
    }
    Transform* probeTransform = TransformOf(*probe);
    // A probe without a transform renders from the origin.
    cameraTransform->SetPosition(probeTransform != nullptr ? probeTransform->GetPosition() : Vector3f(0, 0, 0));
    const float shadowDistance = ApplyProbeSettings(*camera, *probe);
    camera->SetAspect(1.0f);
    camera->SetOcclusionCulling(occlusionCulling);
    camera->StandaloneRenderToCubemap(&cubemap, faceMask, nullptr, nullptr, 1);
    RestoreShadowDistance(shadowDistance);
}

void ProbeRenderer::RenderQuad(ReflectionProbe& probe, RenderTexture& texture, bool occlusionCulling)
{
    ReflectionProbes* probes = GetReflectionProbesPtr();
    Camera* camera = probes != nullptr ? probes->GetCamera() : nullptr;
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    Transform* probeTransform = TransformOf(probe);
    if (cameraTransform == nullptr || probeTransform == nullptr)
        return;
    // Without scale the z axis has length 1, so nearClip below is a true world distance.
    const Matrix4x4f matrix = probeTransform->GetLocalToWorldMatrixNoScale();
    const Vector3f scale = probeTransform->GetWorldScaleLossy();
    const Vector3f zAxis = matrix.GetAxisZ();
    // The camera sits nearClip in front of the card and looks back along -z, which puts its near
    // plane exactly on the card: with nearClip 0.3 it stands 0.3 away and draws only what lies
    // behind the card's plane.
    cameraTransform->SetPosition(matrix.GetPosition() + zAxis * probe.nearClip);
    Quaternionf rotation = Quaternionf::identity;
    // If no rotation can be built from the axes, the camera keeps the one it had.
    if (LookRotationToQuaternion(-zAxis, -matrix.GetAxisY(), rotation))
        cameraTransform->SetRotation(rotation);
    const float shadowDistance = ApplyProbeSettings(*camera, probe);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetOrthographic(true);
    // The orthographic size is half the view's height. Scale x 4 and y 2 give size 2 and aspect 2,
    // a view 8 wide and 4 high. The floor of 0.01 keeps a flat card from dividing by zero.
    const float height = std::max(scale.y, 0.01f);
    camera->SetOrthographicSize(height);
    camera->SetAspect(std::max(scale.x, 0.01f) / height);
    camera->SetOcclusionCulling(occlusionCulling);
    camera->SetTargetTexture(&texture);
    camera->StandaloneRender(kStandaloneRenderFlags, nullptr, core::string());
    RestoreShadowDistance(shadowDistance);
}
