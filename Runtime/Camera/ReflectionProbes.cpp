/*
 * Keeps the enabled probes and turns render requests into steps on pooled renderers, whose results
 * go into a table with one entry per cube probe. Whole renders gather in a waiting list that a
 * frame update works through, while sliced renders go through a queue that gives up one step per
 * update. A probe's renderer is acquired by the first step that needs it and kept until
 * PresentProbe releases it, so faces, blur and mips work on the same textures across frames.
 * UpdateSampleData rebuilds the table from the probe list and hands out the slots; between
 * rebuilds, UpdateProbe refreshes a single entry. Removing a probe also drops its queued steps and
 * its renderer, since both are linked to it by raw pointer.
 */
#include "Runtime/Camera/ReflectionProbes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GIRuntimeHooks.h"
#include "Runtime/Camera/ProbeRenderer.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyV2.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
ReflectionProbes* s_ReflectionProbes = nullptr;
constexpr Object::HideFlags kProbeObjectHideFlags = Object::HideFlags(61);
constexpr int kReflectionCameraType = 16;
// The player settings' linear colour space.
constexpr int kLinearColorSpace = 1;

void OnActiveSceneChanged(VorlaScene* previous, VorlaScene* next)
{
    if (s_ReflectionProbes != nullptr)
        s_ReflectionProbes->DidChangeActiveScene(previous, next);
}

// The renderer pool's key: the fields fed in order, as bytes.
class KeyWriter
{
public:
    // Appends the value's raw bytes with no padding between fields, so the key depends on both the
    // order and the width of what is added. There is no bounds check: all fields together must fit
    // the 32 bytes of m_Bytes.
    template<class T>
    void Add(T value)
    {
        std::memcpy(m_Bytes + m_Size, &value, sizeof(T));
        m_Size += sizeof(T);
    }
    Hash128 Finish() const
    {
        Hash128 hash;
        // Only the first m_Size bytes are hashed, so the unwritten rest of the buffer cannot
        // influence the key.
        SpookyHash::Hash128(m_Bytes, m_Size, &hash.hashData.u64[0], &hash.hashData.u64[1]);
        return hash;
    }

private:
    uint8_t m_Bytes[32];
    size_t m_Size = 0;
};

RenderTexture* ResolvedTarget(const ReflectionProbe& probe)
{
    RenderTexture* target = probe.targetTexture;
    return target;
}

// Forces the setting into 1 to 5, so a whole render makes at least one pass: 0 gives 1, 9 gives 5,
// and absent render settings give 1.
int ReflectionBounces()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return std::clamp(settings != nullptr ? settings->GetReflectionBounces() : 1, 1, 5);
}
} // namespace

// Maps a queued step to the manager's calls. It looks up the manager itself and does nothing
// without one, but it uses the probe pointer as it stands, so the caller must know that the probe
// is still enabled.
void ReflectionProbeJob::Run() const
{
    ReflectionProbes* probes = GetReflectionProbesPtr();
    if (probes == nullptr || probe == nullptr)
        return;
    switch (type)
    {
        case kRenderFaces:
            probes->RenderProbeFaces(*probe, parameter);
            break;
        case kBlurFaces:
            // The job's parameter is ignored here; the blur covers all six faces whatever mask was
            // queued.
            probes->BlurProbeFaces(*probe, 63);
            break;
        case kBlurMipsAndPresent:
            probes->BlurMipmapLevelsFrom(*probe, 2);
            probes->PresentProbe(*probe);
            break;
        case kRenderWhole:
            // Each pass presents before the next begins, which puts its result into the probe
            // table for the next pass to pick up. With 3 bounces, the faces are rendered, blurred
            // and presented three times, and the renderer is released and acquired again between
            // passes.
            for (int bounce = ReflectionBounces(); bounce > 0; --bounce)
            {
                probes->RenderProbeFaces(*probe, 63);
                probes->BlurProbeFaces(*probe, 63);
                probes->BlurMipmapLevelsFrom(*probe, 2);
                probes->PresentProbe(*probe);
            }
            break;
    }
}

// Clears the raw bytes rather than the members, because operator== compares raw bytes too.
ReflectionSample::ReflectionSample()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Valid because the struct has no padding: an entry is 24 + 4 + 16 + 12 + 4 = 60 bytes, and two
// entries plus the blend make 124. Being bitwise, it treats 0.0 and -0.0 as different. A new field
// must keep the layout free of gaps.
bool ReflectionSample::operator==(const ReflectionSample& other) const
{
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

ReflectionProbesContext::ReflectionProbesContext(MemLabelId label)
    : probeBounds(label), cubeInfos(label), memLabel(label)
{
}

void ReflectionProbesContext::CopyFrom(const ReflectionProbesContext& other)
{
    // Growing without initialising is enough here, since each element is overwritten right after.
    // The empty check keeps memcpy from being handed a null pointer.
    probeBounds.resize_uninitialized(other.probeBounds.size());
    if (!other.probeBounds.empty())
        std::memcpy(probeBounds.data(), other.probeBounds.data(), other.probeBounds.size() * sizeof(AABB));
    cubeInfos.resize_uninitialized(other.cubeInfos.size());
    for (size_t i = 0; i < other.cubeInfos.size(); ++i)
        cubeInfos[i] = other.cubeInfos[i];
    defaultSample = other.defaultSample;
}

ReflectionProbes::ReflectionProbes()
    : m_Probes(kMemRenderer), m_RendererPool(kMemRenderer), m_WaitingJobs(kMemRenderer), m_JobQueue(kMemRenderer),
      m_Context(kMemRenderer)
{
}

ReflectionProbes::~ReflectionProbes()
{
    // Frees the available renderers and shrinks the pool to the held ones, so the loop after it
    // deletes just those and none twice.
    CleanupRendererPool(false);
    // Renderers still held by a render in progress go with the manager.
    for (ProbeRenderer* renderer : m_RendererPool)
        VORLA_DELETE(renderer, kMemRenderer);
    for (ReflectionProbe* probe : m_Probes)
    {
        // Probes can outlive the manager, so their pointers to the renderers deleted above are
        // cleared and their slots marked invalid.
        probe->renderer = nullptr;
        probe->slot = -1;
    }
}

void ReflectionProbes::InitializeClass()
{
    // A repeated call leaves the existing manager alone and does not register the scene callback a
    // second time.
    if (s_ReflectionProbes != nullptr)
        return;
    s_ReflectionProbes = VORLA_NEW(ReflectionProbes, kMemRenderer)();
    // The scene manager raises active-scene changes on its own array.
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Register(&OnActiveSceneChanged);
}

void ReflectionProbes::CleanupClass()
{
    if (s_ReflectionProbes == nullptr)
        return;
    // Unregistered before the manager goes, so that a scene change cannot reach a deleted object.
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Unregister(&OnActiveSceneChanged, nullptr, nullptr);
    VORLA_DELETE(s_ReflectionProbes, kMemRenderer);
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return s_ReflectionProbes;
}

Texture* ReflectionProbes::GetDefaultTexture(bool& isBlackCube) const
{
    if (Texture* texture = m_DefaultTexture)
    {
        isBlackCube = false;
        return texture;
    }
    isBlackCube = true;
    return builtintex::GetBlackCube();
}

void ReflectionProbes::SetDefaultTexture(PPtr<Texture> texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    // The default sample lives in the table, so the change shows only after a rebuild.
    UpdateSampleData();
}

// Builds a sample that applies everywhere: infinite extents around the origin contain any point,
// and both entries are identical, so the blend of 0 left by the constructor gives the same result
// as any other weight. Box projection also stays 0, which suits a box without finite walls.
ReflectionSample ReflectionProbes::GenerateDefaultSample() const
{
    const float inf = std::numeric_limits<float>::infinity();
    const Texture* texture = m_DefaultTexture;
    ReflectionSample sample;
    for (ReflectionSample::Entry& entry : sample.entries)
    {
        entry.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
        entry.texture = texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackCubeTextureID();
        entry.hdrDecodeValues = GetTextureDecodeValues(texture, m_DefaultIntensity);
    }
    return sample;
}

Vector4f ReflectionProbes::CalculateHDRDecodeValuesForDefaultTexture(const Texture* texture)
{
    const ReflectionProbes* probes = GetReflectionProbesPtr();
    return GetTextureDecodeValues(texture, probes != nullptr ? probes->m_DefaultIntensity : 1.0f);
}

// Rebuilds the table from nothing, numbering cube probes in list order and skipping other types.
// For a list of cube, 2D, cube, the first gets slot 0 and the last slot 1. Slots can therefore
// shift at a rebuild and must not be kept across one.
void ReflectionProbes::UpdateSampleData()
{
    m_Context.probeBounds.clear_dealloc_none();
    m_Context.cubeInfos.clear_dealloc_none();
    m_Context.probeBounds.reserve(m_Probes.size());
    m_Context.cubeInfos.reserve(m_Probes.size());
    m_Context.defaultSample = GenerateDefaultSample();
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->type != ReflectionProbe::kTypeCube)
            continue;
        const ptrdiff_t slot = ptrdiff_t(m_Context.probeBounds.size());
        // The entry has to exist before UpdateProbe runs, which leaves the table untouched for a
        // slot beyond its size.
        m_Context.probeBounds.emplace_back();
        m_Context.cubeInfos.emplace_back();
        UpdateProbe(*probe, slot);
    }
}

// Refreshes one entry from the probe's current state. A slot of -1, as a removed probe has, does
// nothing. The slot is stored on the probe before the type and range checks, so it is set even
// when no entry is written.
void ReflectionProbes::UpdateProbe(ReflectionProbe& probe, ptrdiff_t slot)
{
    if (slot == -1)
        return;
    const int32_t textureID = probe.GetTexture();
    probe.slot = slot;
    if (probe.type != ReflectionProbe::kTypeCube || size_t(slot) >= m_Context.cubeInfos.size())
        return;
    const Texture* texture = dynamic_instanceID_cast<Texture>(textureID);
    m_Context.probeBounds[slot] = AABB(probe.GetGlobalCenter(), probe.GetGlobalExtents());
    ReflectionProbesContext::ReflectionProbeCubeInfo& info = m_Context.cubeInfos[slot];
    info.texture = texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackCubeTextureID();
    info.hdrDecodeValues = GetTextureDecodeValues(texture, probe.intensity);
    info.boxProjection = probe.boxProjection;
    info.importance = probe.importance;
    const GameObject* gameObject = probe.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        info.localToWorld = transform->GetLocalToWorldMatrix();
    else
        info.localToWorld.SetIdentity();
    info.boxOffset = probe.boxOffset;
    info.blendDistance = probe.blendDistance;
    // Stores 0 when the ID no longer resolves to a texture, in step with the black cube chosen
    // above.
    info.textureInstanceID = texture != nullptr ? textureID : 0;
    info.probeInstanceID = probe.GetInstanceID();
    info.visible = true;
    // Without a game object all 64 bits are set, so the probe shares a bit with any non-zero scene
    // mask.
    info.sceneCullMask = gameObject != nullptr ? gameObject->GetCullSceneMask() : ~uint64_t(0);
}

// Adding an enabled probe again changes nothing, which keeps the list free of duplicates. The new
// probe enters the table at the next UpdateSampleData.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (!IsEnabled(probe))
        m_Probes.push_back(&probe);
}

// Undoes all that ties the probe to the manager: list entry, queued steps, renderer and state
// flags. The table is not rebuilt here, so the remaining probes' slots still match it until the
// next UpdateSampleData. A probe that is not in the list is left as it is.
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    auto found = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (found == m_Probes.end())
        return;
    m_Probes.erase(found);
    // Queued steps hold the probe by pointer; none may outlive its enabled state.
    DropJobsOf(probe);
    if (probe.renderer != nullptr)
        ReleaseRenderer(probe);
    probe.renderPending = false;
    probe.rendering = false;
    probe.slot = -1;
}

void ReflectionProbes::DropJobsOf(const ReflectionProbe& probe)
{
    auto same = [&probe](const ReflectionProbeJob& job) { return job.probe == &probe; };
    m_WaitingJobs.erase(std::remove_if(m_WaitingJobs.begin(), m_WaitingJobs.end(), same), m_WaitingJobs.end());
    m_JobQueue.erase(std::remove_if(m_JobQueue.begin(), m_JobQueue.end(), same), m_JobQueue.end());
}

bool ReflectionProbes::IsEnabled(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

// Whole renders go to the waiting list and single steps to the queue. Requests for probes that are
// not enabled are dropped silently. Those made while UpdateRealtimeReflectionProbesTimesliced is
// running jobs are dropped with a warning, because a probe render that schedules another would
// recurse.
void ReflectionProbes::Schedule(ReflectionProbeJob::JobType type, ReflectionProbe& probe, uint32_t parameter)
{
    if (!IsEnabled(probe))
        return;
    if (!m_SchedulingAllowed)
    {
        WarningString(Format("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has "
                             "been detected.",
                             probe.GetName())
                          .c_str());
        return;
    }
    const ReflectionProbeJob job{&probe, parameter, type};
    if (type == ReflectionProbeJob::kRenderWhole)
    {
        // The waiting render is still the probe's pending one, also after a forced request.
        probe.renderPending = true;
        // At most one whole render waits per probe; a second request merges into the first.
        for (const ReflectionProbeJob& waiting : m_WaitingJobs)
            if (waiting.probe == &probe && waiting.type == ReflectionProbeJob::kRenderWhole)
                return;
        m_WaitingJobs.push_back(job);
        return;
    }
    m_JobQueue.push_back(job);
}

void ReflectionProbes::ScheduleAutomaticRefresh()
{
    // Both conditions must hold: a realtime probe with another refresh mode is not scheduled from
    // here.
    for (ReflectionProbe* probe : m_Probes)
        if (probe->refreshMode == ReflectionProbe::kRefreshEveryFrame && probe->mode == ReflectionProbe::kModeRealtime)
            probe->ScheduleRender(probe->timeSlicingMode, PPtr<RenderTexture>(), false);
}

// Runs the waiting whole renders, then a single queued step. With realtime probes off it returns
// early and leaves both lists as they are, so the work resumes once the setting is back on.
bool ReflectionProbes::UpdateRealtimeReflectionProbesTimesliced()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool realtime = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes;
    m_RealtimeProbesSetting = realtime ? 1 : 0;
    if (!realtime)
        return false;
    // Stays false while jobs run, so that Schedule refuses requests made from inside a render; it
    // is set back on the way out.
    m_SchedulingAllowed = false;
    bool (*isConverged)() = GetGIRuntimeHooks().isConverged;
    // With no hook installed, global illumination counts as converged and nothing is held back for
    // it.
    const bool converged = isConverged == nullptr || isConverged();
    // A job's run may drop jobs (a probe disabled on the way), so the list is
    // taken out first and the waiting ones put back.
    dynamic_array<ReflectionProbeJob> waiting(kMemTempAlloc);
    waiting.assign(m_WaitingJobs.begin(), m_WaitingJobs.end());
    m_WaitingJobs.clear_dealloc_none();
    for (size_t i = 0; i < waiting.size(); ++i)
    {
        const ReflectionProbeJob job = waiting[i];
        // A probe disabled (or destroyed) by an earlier run is not touched.
        if (std::find(m_Probes.begin(), m_Probes.end(), job.probe) == m_Probes.end())
            continue;
        // A probe that refreshes on awake goes back on the list until lighting has converged, so
        // that its render does not capture unfinished lighting.
        if (job.probe->refreshMode == ReflectionProbe::kRefreshOnAwake && !converged)
        {
            m_WaitingJobs.push_back(job);
            continue;
        }
        job.Run();
    }
    bool presented = false;
    if (!m_JobQueue.empty())
    {
        // Copied and removed before it runs, because the run itself may erase entries from the
        // queue. With one step per call, five queued steps take five updates.
        const ReflectionProbeJob job = m_JobQueue.front();
        m_JobQueue.erase(m_JobQueue.begin());
        job.Run();
        // Only the queued step counts; whole renders presented in the loop above do not make the
        // result true.
        presented = job.type == ReflectionProbeJob::kBlurMipsAndPresent;
    }
    m_SchedulingAllowed = true;
    return presented;
}

void ReflectionProbes::RefreshAllRealtimeProbes()
{
    // Indexing with the size read again on each turn stays in bounds even if the list changes
    // during the loop.
    for (size_t i = 0; i < m_Probes.size(); ++i)
        m_Probes[i]->ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), true);
}

// With a bounce setting of exactly 1, the cube probes' entries are blacked out during the render,
// so the captured faces hold no reflections from other probes or from an earlier result of this
// one. The rebuild afterwards restores the real textures. With more bounces the entries stay,
// which is how reflections within reflections build up.
void ReflectionProbes::RenderProbeFaces(ReflectionProbe& probe, uint32_t faceMask)
{
    const bool singleBounce = GetRenderSettingsPtr() != nullptr && GetRenderSettingsPtr()->GetReflectionBounces() == 1;
    if (singleBounce)
        for (ReflectionProbe* other : m_Probes)
            ForceProbeToUseTexture(*other, nullptr);
    if (probe.renderer == nullptr)
        probe.renderer = AcquireRenderer(probe);
    // The renderer stays attached afterwards, so that the blur steps find the faces just rendered.
    probe.renderer->Render(&probe, int(faceMask), probe.occlusionCulling);
    if (singleBounce)
        UpdateSampleData();
}

// A temporary override of the table entry alone: the probe keeps its own texture, and the next
// UpdateProbe or UpdateSampleData puts it back. Probes that are not cubes or have no valid slot
// are ignored.
void ReflectionProbes::ForceProbeToUseTexture(ReflectionProbe& probe, const Texture* texture)
{
    if (probe.type != ReflectionProbe::kTypeCube || probe.slot < 0 || size_t(probe.slot) >= m_Context.cubeInfos.size())
        return;
    ReflectionProbesContext::ReflectionProbeCubeInfo& info = m_Context.cubeInfos[probe.slot];
    info.texture = texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackCubeTextureID();
    info.hdrDecodeValues = GetTextureDecodeValues(texture, probe.intensity);
}

void ReflectionProbes::BlurProbeFaces(ReflectionProbe& probe, uint32_t faceMask)
{
    if (probe.renderer == nullptr)
        probe.renderer = AcquireRenderer(probe);
    probe.renderer->Convolve(true, int(faceMask), 1, 1, false);
}

// Follows BlurProbeFaces, which handles level 1; the jobs therefore pass 2 as the first level. The
// largest uint32_t as the count leaves the number of levels open.
void ReflectionProbes::BlurMipmapLevelsFrom(ReflectionProbe& probe, int firstLevel)
{
    if (probe.renderer == nullptr)
        probe.renderer = AcquireRenderer(probe);
    probe.renderer->Convolve(true, 63, firstLevel, std::numeric_limits<uint32_t>::max(), true);
}

// The last step of a render. The probe has to take the result while it still holds the renderer,
// and the table entry is refreshed after that so that it shows the new texture. Only then is the
// renderer released, since another probe with the same key may take it from that moment.
void ReflectionProbes::PresentProbe(ReflectionProbe& probe)
{
    if (probe.renderer == nullptr)
        probe.renderer = AcquireRenderer(probe);
    probe.UseRendererResult(*probe.renderer);
    UpdateProbe(probe, probe.slot);
    probe.rendering = false;
    ReleaseRenderer(probe);
}

void ReflectionProbes::ReleaseRenderer(ReflectionProbe& probe)
{
    // The renderer stays in the pool with its textures, ready for the next probe with the same
    // key.
    if (probe.renderer != nullptr)
        probe.renderer->available = true;
    probe.renderer = nullptr;
}

bool ReflectionProbeUsesHDR(const ReflectionProbe& probe)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // The device check comes before the format lookup, which dereferences the device; without a
    // device the answer is false.
    return probe.hdr && device != nullptr && GetGraphicsCaps().supportsRenderTextureFormat[device->GetDefaultHDRRTFormat()];
}

// Reuses a free renderer only when the hashed key matches, since its textures were made for that
// GPU, probe type, size and colour setup. Otherwise it adds a new one, so the pool grows to the
// number of renders in progress at once. The caller must store the result in the probe, or nothing
// will release it.
ProbeRenderer* ReflectionProbes::AcquireRenderer(ReflectionProbe& probe)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    const RenderTexture* target = ResolvedTarget(probe);
    const bool hdr = ReflectionProbeUsesHDR(probe);
    const int colorSpace = GetActiveColorSpace();
    KeyWriter key;
    // The casts fix each field's width: 8 + 4 + 4 + 1 + 4 + 1 = 22 of the writer's 32 bytes.
    key.Add(uint64_t(device != nullptr ? device->GetCurrentGPU() : 0));
    key.Add(int32_t(probe.type));
    key.Add(int32_t(target != nullptr ? target->GetDataWidth() : probe.resolution));
    key.Add(uint8_t(hdr));
    key.Add(int32_t(colorSpace));
    // The same condition that AllocateRenderTexture uses for the sRGB flag.
    key.Add(uint8_t(colorSpace == kLinearColorSpace && !hdr));
    const Hash128 hash = key.Finish();
    for (ProbeRenderer* renderer : m_RendererPool)
        if (renderer->key == hash && renderer->available)
        {
            renderer->available = false;
            return renderer;
        }
    ProbeRenderer* renderer = VORLA_NEW(ProbeRenderer, kMemRenderer)();
    renderer->key = hash;
    renderer->available = false;
    // Marks both textures for destruction along with the renderer in CleanupRendererPool(true).
    renderer->ownsTextures = true;
    const bool mipMaps = IsSmoothnessSupported();
    renderer->primary = AllocateRenderTexture(probe, mipMaps);
    renderer->secondary = AllocateRenderTexture(probe, mipMaps);
    m_RendererPool.push_back(renderer);
    return renderer;
}

// Compacts the pool in place: held renderers move to the front and free ones are deleted. With
// five renderers of which 1 and 3 are held, those two end up at 0 and 1 and the size becomes 2.
// Held ones must survive, as a probe still points to them.
void ReflectionProbes::CleanupRendererPool(bool destroyTextures)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_RendererPool.size(); ++i)
    {
        ProbeRenderer* renderer = m_RendererPool[i];
        if (!renderer->available)
        {
            m_RendererPool[kept++] = renderer;
            continue;
        }
        if (destroyTextures && renderer->ownsTextures)
        {
            for (RenderTexture* texture : {renderer->primary, renderer->secondary})
                if (texture != nullptr)
                    DestroySingleObject(texture);
        }
        VORLA_DELETE(renderer, kMemRenderer);
    }
    m_RendererPool.resize_uninitialized(kept);
}

// Creates one of a renderer's two textures. A custom target overrides the probe's resolution and
// can switch mip maps off, but not on when the caller passed false.
RenderTexture* ReflectionProbes::AllocateRenderTexture(ReflectionProbe& probe, bool mipMaps)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    const bool hdr = ReflectionProbeUsesHDR(probe);
    // Without a device there is no default format to ask for, so plain ARGB32 is used.
    const RenderTextureFormat format = device == nullptr ? kRTFormatARGB32
                                       : hdr             ? device->GetDefaultHDRRTFormat()
                                                         : device->GetDefaultRTFormat();
    int resolution = probe.resolution;
    if (const RenderTexture* target = ResolvedTarget(probe))
    {
        resolution = target->GetDataWidth();
        if (mipMaps)
            mipMaps = target->HasMipMap();
    }
    const char* kLimitMessage =
        "The %s cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the "
        "cubemap.";
    // The resolution is replaced before the warning, so the message names the size actually used:
    // 8 becomes 16, and 4096 becomes 2048. The probe's own setting is not changed.
    if (resolution < GetMinBakedCubemapResolution())
    {
        resolution = GetMinBakedCubemapResolution();
        WarningString(Format(kLimitMessage, "minimum", resolution, probe.GetName()).c_str());
    }
    else if (resolution > GetMaxBakedCubemapResolution())
    {
        resolution = GetMaxBakedCubemapResolution();
        WarningString(Format(kLimitMessage, "maximum", resolution, probe.GetName()).c_str());
    }
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(kProbeObjectHideFlags);
    texture->SetName(probe.GetName());
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.type == ReflectionProbe::kTypeCube ? kTexDimCUBE : kTexDim2D);
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !hdr);
    texture->SetMipMap(mipMaps);
    // The blur steps fill the mip levels themselves; automatic generation would overwrite them
    // with plain downsampled copies.
    texture->SetAutoGenerateMips(false);
    // Trilinear filtering blends between mip levels, so without any, bilinear is enough.
    texture->SetFilterMode(mipMaps ? kTexFilterTrilinear : kTexFilterBilinear);
    texture->SetAnisoLevel(0);
    // Size, format, dimension and mip settings must all be in place by now, because the GPU
    // surface is created from them.
    texture->Create();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}

bool ReflectionProbes::IsSmoothnessSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxDevice* device = GetUncheckedGfxDevice();
    // OpenGL ES 2 renders into mip levels other than 0 only with both.
    if (device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20)
        return caps.hasMipMappedRenderTextures && caps.hasRenderToCubemap;
    return caps.hasMipMappedRenderTextures;
}

Camera* ReflectionProbes::GetCamera()
{
    // The camera is held through a PPtr, so a new one is made if the old one no longer resolves.
    if (Camera* camera = m_ProbeCamera)
        return camera;
    GameObject& gameObject =
        CreateGameObjectWithHideFlags(core::string("Reflection Probes Camera"), true, kProbeObjectHideFlags, "Camera", nullptr);
    Camera* camera = gameObject.QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    m_ProbeCamera = camera;
    // A disabled camera is left out of normal camera rendering and draws only when asked
    // explicitly.
    camera->SetEnabled(false);
    camera->SetCameraType(kReflectionCameraType);
    return camera;
}

void ReflectionProbes::DidChangeActiveScene(VorlaScene*, VorlaScene*)
{
    // Renderers in the middle of a render stay in the pool; the free ones go together with their
    // textures.
    CleanupRendererPool(true);
}

// The new size is not used; any resolution change requests a forced render of all enabled probes.
void ReflectionProbes::ScreenResolutionChanged(int, int, bool)
{
    RefreshAllRealtimeProbes();
}

Vector4f GetTextureDecodeValues(const Texture* texture, float intensity)
{
    // The intensity has no effect without a texture.
    if (texture == nullptr)
        return GetTextureDecodeValues(0, 0);
    return GetTextureDecodeValuesWithIntensity(int(texture->GetUsageMode()), int(texture->GetActiveTextureColorSpace()),
                                               GetActiveColorSpace(), intensity);
}
