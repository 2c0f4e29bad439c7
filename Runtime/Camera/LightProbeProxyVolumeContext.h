#pragma once
// What the render side needs of the proxy volumes of one frame: one sample
// per volume, indexed by the volume's handle, and whether the volumes may be
// used at all. The manager fills its context on the main thread; culling
// copies it into the shared renderer scene for the render jobs.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class BaseRenderer;

struct LightProbeProxyVolumeSample
{
    TextureID combinedTexture;
    TextureID realtimeTexture; // the default 3D texture's without realtime coefficients
    float texelSizeX;
    AABB probeBox;
    Matrix4x4f worldToLocal;
    bool localSpace;

    // Default 3D textures, texel size 1, an infinite box around the origin,
    // identity matrix, local space.
    void Invalidate();
};

class LightProbeProxyVolumeContext
{
public:
    explicit LightProbeProxyVolumeContext(MemLabelId label) : samples(label) {}

    void CopyFrom(const LightProbeProxyVolumeContext& other);
    // No samples; usable when probes are baked, the device supports the
    // volumes and the active graphics tier enables them.
    void Reset();

    dynamic_array<LightProbeProxyVolumeSample> samples;
    bool usable = false;
};

// -1 unless the context is usable and the renderer asks for a proxy volume
// that exists: its own game object's, else its override's (no loading). Any thread.
int16_t GetLightProbeProxyVolumeHandle(const LightProbeProxyVolumeContext& context, const BaseRenderer& renderer);
// A handle of -1, or one past the samples, gives the invalid sample.
void GetLightProbeProxyVolumeSample(const LightProbeProxyVolumeContext& context, int16_t handle,
                                    LightProbeProxyVolumeSample& out);
