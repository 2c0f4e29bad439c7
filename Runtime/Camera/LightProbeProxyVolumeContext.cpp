/*
 * Finds the volume a renderer uses and hands out its sample by index. Reset empties the samples
 * and settles whether volumes are usable at all; GetLightProbeProxyVolumeHandle then maps a
 * renderer to a handle, and GetLightProbeProxyVolumeSample maps that handle to data. A handle of
 * -1 means no volume and leads to the default sample.
 */
#include "Runtime/Camera/LightProbeProxyVolumeContext.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderer.h"

#include <limits>

namespace
{
bool AreLightProbesBaked()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr && settings->AreLightProbesBaked();
}

const LightProbeProxyVolume* VolumeOf(const GameObject* go)
{
    return go != nullptr ? go->QueryComponent<LightProbeProxyVolume>() : nullptr;
}
} // namespace

void LightProbeProxyVolumeSample::Invalidate()
{
    const TextureID defaultTexture = builtintex::GetDefaultTexture(kTexDim3D);
    combinedTexture = defaultTexture;
    realtimeTexture = defaultTexture;
    texelSizeX = 1.0f;
    const float inf = std::numeric_limits<float>::infinity();
    // The infinite extents make the box contain every finite point, and the identity matrix leaves
    // positions unchanged.
    probeBox = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    worldToLocal = Matrix4x4f::identity;
    localSpace = true;
}

void LightProbeProxyVolumeContext::CopyFrom(const LightProbeProxyVolumeContext& other)
{
    // Keeps the order of the samples, so handles taken for the source also index the copy.
    samples.assign(other.samples.begin(), other.samples.end());
    usable = other.usable;
}

void LightProbeProxyVolumeContext::Reset()
{
    samples.resize_uninitialized(0);
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    usable = settings != nullptr && settings->GetActiveTierSettings().enableLPPV &&
             LightProbeProxyVolume::HasHardwareSupport() && AreLightProbesBaked();
}

int16_t GetLightProbeProxyVolumeHandle(const LightProbeProxyVolumeContext& context, const BaseRenderer& renderer)
{
    // Any usage value other than 2 opts the renderer out before a component lookup is made.
    if (!context.usable ||
        renderer.GetRendererData().GetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift) != 2)
        return -1;
    const LightProbeProxyVolume* volume = nullptr;
    // The cast is valid only for renderer components. A volume on the renderer's own object wins
    // over the override, even when its handle is -1.
    if (renderer.IsRendererComponent())
        volume = VolumeOf(static_cast<const Renderer&>(renderer).GetGameObjectPtr());
    if (volume == nullptr)
        volume = VolumeOf(static_cast<GameObject*>(
            Object::IDToPointer(renderer.m_LightProbeVolumeOverride.GetInstanceID())));
    return volume != nullptr ? volume->m_Handle : int16_t(-1);
}

void GetLightProbeProxyVolumeSample(const LightProbeProxyVolumeContext& context, int16_t handle,
                                    LightProbeProxyVolumeSample& out)
{
    // With 3 samples, handles 0 to 2 are copied, while -1 and 3 get the default.
    if (handle < 0 || size_t(handle) >= context.samples.size())
    {
        out.Invalidate();
        return;
    }
    out = context.samples[size_t(handle)];
}
