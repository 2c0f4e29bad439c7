#pragma once
// The process's reflection probe manager: the enabled probes, their
// realtime renders spread over frames (a waiting list of whole renders and a
// queue of one step a frame), the pool of probe renderers, the probe camera,
// and the probe table: one slot per enabled cube probe and the default
// sample that stands for the scene's default reflection. Cameras copy the
// table into their per-cull snapshot; the render loops sample the copy.
// Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class Camera;
class ProbeRenderer;
class ReflectionProbe;
class RenderTexture;
class Texture;
class VorlaScene;

// What one renderer samples: two probes and the weight of the first over
// the second. Zero-filled and without padding, so samples compare bytewise.
struct ReflectionSample
{
    struct Entry
    {
        AABB bounds; // grown around the renderer when box projection is on
        TextureID texture;
        Vector4f hdrDecodeValues;
        Vector3f probePosition;
        float boxProjection; // 1 or 0
    };

    ReflectionSample();
    bool operator==(const ReflectionSample& other) const;
    bool operator!=(const ReflectionSample& other) const { return !(*this == other); }

    Entry entries[2];
    float blend;
};
static_assert(sizeof(ReflectionSample::Entry) == 60 && sizeof(ReflectionSample) == 124, "samples compare bytewise");

class ReflectionProbesContext
{
public:
    struct ReflectionProbeCubeInfo
    {
        TextureID texture; // the built-in black cube when the probe has none
        Vector4f hdrDecodeValues;
        Vector3f boxOffset;
        float blendDistance;
        Matrix4x4f localToWorld; // its translation is the probe position
        int32_t importance;
        int32_t textureInstanceID; // 0 without texture
        bool boxProjection;
        int32_t probeInstanceID;
        bool visible; // per-cull copies overwrite it with the cull result
        uint64_t sceneCullMask;
    };

    explicit ReflectionProbesContext(MemLabelId label);
    // Bounds, cube infos and default sample; the label stays.
    void CopyFrom(const ReflectionProbesContext& other);
    size_t GetSlotCount() const { return probeBounds.size(); }

    dynamic_array<AABB> probeBounds; // by slot
    dynamic_array<ReflectionProbeCubeInfo> cubeInfos; // by slot
    MemLabelId memLabel;
    ReflectionSample defaultSample;
};

// One step of a probe render.
struct ReflectionProbeJob
{
    enum JobType
    {
        kRenderFaces = 0, // the faces of the parameter's mask
        kBlurFaces = 1, // the first mip level of all faces
        kBlurMipsAndPresent = 2, // levels from 2 on, then present
        kRenderWhole = 3, // every bounce: faces, blur, mips, present
    };

    ReflectionProbe* probe;
    uint32_t parameter; // face mask, 63 for all six
    JobType type;

    void Run() const;
};

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();

    // Made and dropped with the render settings' class steps.
    static void InitializeClass();
    static void CleanupClass();

    // The default reflection texture when it resolves, else the built-in
    // black cube (isBlackCube then true).
    Texture* GetDefaultTexture(bool& isBlackCube) const;
    void SetDefaultTexture(PPtr<Texture> texture, float intensity);
    ReflectionSample GenerateDefaultSample() const;
    static Vector4f CalculateHDRDecodeValuesForDefaultTexture(const Texture* texture);
    // Once a frame after the off-screen cameras: rebuilds the table.
    void UpdateSampleData();
    const ReflectionProbesContext& GetContext() const { return m_Context; }

    // The probe component's enable and disable; the list order is the slot order.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsEnabled(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Queues one step of a render of an enabled probe.
    void Schedule(ReflectionProbeJob::JobType type, ReflectionProbe& probe, uint32_t parameter);
    // The three per-frame calls, in this order, after the off-screen cameras.
    void ScheduleAutomaticRefresh();
    // False while the quality level has realtime probes off; else whether a
    // probe was presented by this frame's time-sliced step.
    bool UpdateRealtimeReflectionProbesTimesliced();
    // A forced whole render of every enabled probe.
    void RefreshAllRealtimeProbes();

    void UpdateProbe(ReflectionProbe& probe, ptrdiff_t slot);
    void RenderProbeFaces(ReflectionProbe& probe, uint32_t faceMask);
    void BlurProbeFaces(ReflectionProbe& probe, uint32_t faceMask);
    void BlurMipmapLevelsFrom(ReflectionProbe& probe, int firstLevel);
    void PresentProbe(ReflectionProbe& probe);
    // The probe's table entry shows the texture (the black cube for none).
    void ForceProbeToUseTexture(ReflectionProbe& probe, const Texture* texture);

    // A free pooled renderer of the probe's key, or a new one.
    ProbeRenderer* AcquireRenderer(ReflectionProbe& probe);
    // The renderer is free again and no longer the probe's.
    void ReleaseRenderer(ReflectionProbe& probe);
    // Drops every free renderer, destroying the textures it owns when asked.
    void CleanupRendererPool(bool destroyTextures);
    const dynamic_array<ProbeRenderer*>& GetRendererPool() const { return m_RendererPool; }

    // A new cube (or 2D, for other types) render texture of the probe's size,
    // kept within the baked cubemap limits.
    RenderTexture* AllocateRenderTexture(ReflectionProbe& probe, bool mipMaps);
    static bool IsSmoothnessSupported();
    static int GetMinBakedCubemapResolution() { return 16; }
    static int GetMaxBakedCubemapResolution() { return 2048; }

    // The probe camera, made on first use: hidden, disabled, of the reflection type.
    Camera* GetCamera();
    void DidChangeActiveScene(VorlaScene* previous, VorlaScene* next);
    void ScreenResolutionChanged(int width, int height, bool fullScreen);

    const dynamic_array<ReflectionProbeJob>& GetWaitingJobs() const { return m_WaitingJobs; }
    const dynamic_array<ReflectionProbeJob>& GetJobQueue() const { return m_JobQueue; }
    int GetRealtimeProbesSetting() const { return m_RealtimeProbesSetting; }

private:
    void DropJobsOf(const ReflectionProbe& probe);

    PPtr<Texture> m_DefaultTexture;
    float m_DefaultIntensity = 1.0f;
    PPtr<Camera> m_ProbeCamera;
    dynamic_array<ReflectionProbe*> m_Probes;
    int m_RealtimeProbesSetting = -1;
    bool m_SchedulingAllowed = true;
    dynamic_array<ProbeRenderer*> m_RendererPool;
    dynamic_array<ReflectionProbeJob> m_WaitingJobs; // whole renders
    dynamic_array<ReflectionProbeJob> m_JobQueue; // first in, first out
    ReflectionProbesContext m_Context;
};

bool ReflectionProbeUsesHDR(const ReflectionProbe& probe);

// Null before the render settings' class start-up and after its clean-up.
ReflectionProbes* GetReflectionProbesPtr();

// Decode values of a texture's samples with an intensity; without a texture
// those of usage mode 0 in colour space 0.
Vector4f GetTextureDecodeValues(const Texture* texture, float intensity);
