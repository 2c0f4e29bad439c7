#pragma once
// Keeps the enabled proxy volumes and, once per frame at the end of the
// renderers' update, brings each one's box, grid and textures up to date,
// re-blends the light probes into the textures when something changed (on
// job workers, 64 cells a job) and publishes one sample per volume. Main
// thread, except BlendLightProbesJob.

#include "Runtime/Camera/LightProbeProxyVolumeContext.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Containers/dynamic_array.h"

class LightProbeProxyVolume;
class Texture3D;
class Transform;

class LightProbeProxyVolumeManager
{
public:
    enum
    {
        kCellsPerJob = 64,
    };

    LightProbeProxyVolumeManager();

    static void InitializeClass();
    static void CleanupClass();
    // Marks the volumes that re-blend when the probes change.
    static void OnLightProbesUpdate();

    void AddVolume(LightProbeProxyVolume& volume);
    void RemoveVolume(LightProbeProxyVolume& volume);
    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const LightProbeProxyVolumeContext& GetContext() const { return m_Context; }

    // An empty list leaves the context as it was.
    void Update();

    void UpdateProxyVolume(LightProbeProxyVolume& volume, int16_t handle);
    void UpdateBoundingBox(LightProbeProxyVolume& volume);
    void UpdateResolution(LightProbeProxyVolume& volume);
    void ManageVolumeTextureLifetime(LightProbeProxyVolume& volume);
    // pair 0: the combined textures, 1: the realtime ones.
    static bool ShouldReallocateVolumeTextures(const LightProbeProxyVolume& volume, int pair);
    // Null (with the texture's message) when the device refuses the size.
    static Texture3D* AllocateVolumeTexture(const LightProbeProxyVolume& volume, const char* name);
    static void FreeVolumeTextureSet(LightProbeProxyVolume& volume, int pair);
    void BlendLightProbes(LightProbeProxyVolume& volume);
    static void UpdateSHCoeffsTextureData(LightProbeProxyVolume& volume);
    static bool NeedsRealtimeSH();

private:
    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    LightProbeProxyVolumeContext m_Context;
};

// Null before the render settings' class initialisation and after clean-up.
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManagerPtr();
LightProbeProxyVolumeManager& GetLightProbeProxyVolumeManager();

// One blend job's cells; each job writes only its own cells' texels.
struct BlendProbesJobInput
{
    struct ProbeData
    {
        Vector3f position;   // world space
        uint32_t texels[4];  // into the pixel storage, in texels
    };

    explicit BlendProbesJobInput(MemLabelId label) : cells(label) {}

    LightProbeContext context;
    int32_t startTetrahedron = -1;
    dynamic_array<ProbeData> cells; // at most kCellsPerJob
    float* combined = nullptr;
    float* realtime = nullptr; // null without realtime textures
};

// The cells of the volume's grid, z outermost, x innermost, in jobs of 64.
void PrepareBlendJobInputs(const LightProbeProxyVolume& volume, const LightProbeContext& context,
                           int32_t startTetrahedron, float* combined, float* realtime,
                           dynamic_array<BlendProbesJobInput*>& inputs);
void BlendLightProbesJob(BlendProbesJobInput** inputs, unsigned index);

namespace LightProbeProxyVolumeUtils
{
// The cached tetrahedron of the first renderer using a proxy volume, active
// objects only, components then children depth-first; index kept when none.
void FindTetrahedronIndex(const Transform& transform, int& index);
void ComputeGlobalAABBOnHierarchy(const Transform& transform, MinMaxAABB& box);
void ComputeLocalAABBOnHierarchy(const Matrix4x4f& worldToLocal, const Transform& transform, MinMaxAABB& box);
} // namespace LightProbeProxyVolumeUtils
