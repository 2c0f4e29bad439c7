/*
 * Builds the active light list and the shadowed-light entries of one camera cull, partly at once
 * and partly in a job. CullLights drops the previous result, gathers the lights, adds the
 * directional ones and starts the sphere culling; AddLocalLightsJob waits for that culling and
 * then appends the local and custom lights. Both halves share one AddLocalLightsJobInfo, which
 * CullLights allocates and the job frees. Directional lights therefore come first in both lists.
 */
#include "Runtime/Camera/LightCulling.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/QualitySettings.h"

namespace
{
// The local-light pass of one cull, alive from the scheduling to its job's end.
struct AddLocalLightsJobInfo
{
    explicit AddLocalLightsJobInfo(int count)
        : localLights(kMemTempJobAlloc), spheres(kMemTempJobAlloc), fullyShadowed(kMemTempJobAlloc),
          rects(kMemTempJobAlloc), eyeMasks(kMemTempJobAlloc), fades(kMemTempJobAlloc)
    {
        // Sized for the case that every light is local; FindActiveLights fills the first
        // localCount entries, so the rest stay uninitialized and must not be read.
        localLights.resize_uninitialized(size_t(count));
        spheres.resize_uninitialized(size_t(count));
        fullyShadowed.resize_uninitialized(size_t(count));
    }

    LocalLightCullingParameters params;
    ActiveLights customLights;
    dynamic_array<SharedLightData*> localLights;
    dynamic_array<Vector4f> spheres;
    dynamic_array<uint8_t> fullyShadowed;
    // Backing storage for the raw pointers in output, so these three must not be resized once the
    // pointers are taken.
    dynamic_array<Rectf> rects;
    dynamic_array<uint8_t> eyeMasks;
    dynamic_array<float> fades;
    LocalLightCullOutput output;
    SceneCullingParameters* parameters = nullptr;
    CullResults* results = nullptr;
    bool shadowsEnabled = false;
    int localCount = 0;
};

// Takes its own references through AddActiveLocalLights before it gives back the ones from
// FindActiveLights, so no record can die in between. Deleting info also releases the custom
// lights' references, through the ActiveLights destructor.
void AddLocalLightsJob(void* userData)
{
    AddLocalLightsJobInfo* info = static_cast<AddLocalLightsJobInfo*>(userData);
    CullResults& results = *info->results;
    ActiveLights& active = results.activeLights;
    AddActiveLocalLights(info->params, *results.shadowCullData, info->localLights.data(), info->spheres.data(),
                         info->output, active, info->customLights);
    DestroyIndexList(info->output.visible);
    DestroyIndexList(info->output.fading);
    if (info->shadowsEnabled && info->parameters->renderPath != 0)
    {
        const size_t before = results.shadowedLights.size();
        // The search covers just the on-screen locals that directly follow the directional lights:
        // with 2 directional, 3 spot and 4 point lights the range is [2, 9). The off-screen lights
        // behind it keep the -1 from their setup.
        const size_t first = size_t(active.numDirectional);
        FindShadowCastingLights(active, results.shadowedLights, first,
                                first + size_t(active.numOnscreenSpot + active.numOnscreenPoint));
        if (results.shadowedLights.size() > before)
            CullLocalLightShadowCasters(int(before), int(results.shadowedLights.size()),
                                        info->parameters->useShadowmask, results);
    }
    for (int i = 0; i < info->localCount; ++i)
        info->localLights[size_t(i)]->Release();
    VORLA_DELETE(info, kMemTempJobAlloc);
}
} // namespace

// Entries are appended and old ones kept, so a second call for a later range leaves earlier
// indices valid. The two lists point at each other: shadowedLightIndex into shadowed, lightIndex
// into lights. An end past the list is clamped.
void FindShadowCastingLights(ActiveLights& lights, dynamic_array<ShadowedLight>& shadowed, size_t begin, size_t end)
{
    for (size_t i = begin; i < end && i < lights.lights.size(); ++i)
    {
        ActiveLight& light = lights.lights[i];
        if (light.isVisibleOnScreen && light.shadowsVisible && light.lightData != nullptr &&
            light.lightData->shadowType != kShadowNone)
        {
            light.shadowedLightIndex = int32_t(shadowed.size());
            ShadowedLight entry;
            entry.lightIndex = int32_t(i);
            shadowed.push_back(entry);
        }
        else
            light.shadowedLightIndex = -1;
    }
}

void CullLights(SceneCullingParameters& parameters, CullResults& results)
{
    ActiveLights& active = results.activeLights;
    // A cull run again on the same results starts from no lights.
    for (ActiveLight& light : active.lights)
        if (light.lightData != nullptr)
            light.lightData->Release();
    active.lights.clear();
    for (ShadowedLight& light : results.shadowedLights)
        DestroyShadowedLight(light);
    results.shadowedLights.clear();
    LightManager* manager = GetLightManagerPtr();
    const int n = manager != nullptr ? manager->CountLights() : 0;
    // Registered callbacks alone keep the cull going, since they can add lights when the manager
    // has none.
    if ((n == 0 && !HasCustomLightsCallbacks()) || results.shadowCullData == nullptr)
    {
        active.hasMainLight = false;
        active.anyDirectionalShadows = false;
        return;
    }
    const ShadowCullData& shadow = *results.shadowCullData;
    AddLocalLightsJobInfo* info = VORLA_NEW(AddLocalLightsJobInfo, kMemTempJobAlloc)(n);
    info->parameters = &parameters;
    info->results = &results;
    const QualitySettings* quality = GetQualitySettingsPtr();
    info->shadowsEnabled = quality != nullptr && quality->GetCurrent().shadows != 0;

    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    directional.reserve(size_t(n));
    const int local = FindActiveLights(directional, info->localLights.data(), info->spheres.data(),
                                       info->fullyShadowed.data(), parameters, shadow.cullingMask);
    info->localCount = local;
    const size_t total = directional.size() + size_t(local);
    active.lights.reserve(total);
    results.shadowedLights.reserve(total);
    results.lightIndexMap.resize_uninitialized(total);
    for (size_t i = 0; i < total; ++i)
        results.lightIndexMap[i] = int(i);

    // Sets numDirectional, which the shadow search on the next line uses as its end.
    AddDirectionalLights(directional.data(), directional.size(), active);
    FindShadowCastingLights(active, results.shadowedLights, 0, size_t(active.numDirectional));

    InitIndexList(info->output.visible, local);
    InitIndexList(info->output.fading, local);
    // Stereo stores two rectangles per light side by side: light 3 owns entries 6 and 7.
    info->rects.resize_initialized(size_t(local) * (shadow.stereo ? 2 : 1), Rectf());
    info->eyeMasks.resize_initialized(size_t(local), 0);
    info->fades.resize_initialized(size_t(local), 0.0f);
    info->output.rects = info->rects.data();
    info->output.eyeMasks = info->eyeMasks.data();
    info->output.fades = info->fades.data();
    InitLocalLightCullingParameters(shadow, info->params);
    AddActiveCustomLights(info->params, results, info->customLights);
    // The caster jobs keep pointers into the shadowed lights: no growth once they run.
    results.shadowedLights.reserve(total + info->customLights.lights.size());

    CullLocalLights(results.localLightCullFence, results.sceneCullFence, parameters, local, info->spheres.data(),
                    info->localLights.data(), shadow, info->output);
    if (!results.shadowedLights.empty())
        CullDirectionalShadowCasters(int(results.shadowedLights.size()), parameters, results);
    // Ownership of info passes to the job here, and it may already be freed when either call
    // returns, so nothing after this may touch it.
    if (JobQueueCreated())
        ScheduleJobDependsInternal(results.lightsFence, &AddLocalLightsJob, info, results.localLightCullFence);
    else
        AddLocalLightsJob(info);
}
