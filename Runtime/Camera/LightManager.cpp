/*
 * Tracks the lights and turns their shared records into the active light list of a camera cull.
 * Lights are linked through AddLight and RemoveLight, and one transform-change system tells which
 * records need their transforms refreshed. A cull runs FindActiveLights, AddDirectionalLights,
 * CullLocalLights and then AddActiveLocalLights; a local light keeps one index across the record,
 * sphere, rectangle and eye-mask arrays. Active lights hold a counted reference to their record,
 * so the list can outlive changes to the light itself. The manager pointer, the system handle and
 * the custom callback table are shared state.
 */
#include "Runtime/Camera/LightManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Invalid until InitializeClass finds a dispatcher; while it stays invalid, listed lights count as
// up to date and UpdateAllLightTransformData does nothing.
TransformChangeSystemHandle LightManager::kSystemTRS;

namespace
{
LightManager* s_LightManager = nullptr;

constexpr int kMaxCustomLightsCallbacks = 65;
CustomLightsCallback s_CustomLights[kMaxCustomLightsCallbacks] = {};
int s_CustomLightsCount = 0;

constexpr int kMinLightsPerJob = 16;

Light& LightOf(ListNode<Light>& node)
{
    return *node.GetData();
}

void CopyBakingOutput(const SharedLightData& light, ActiveLight& active)
{
    active.probeOcclusionLightIndex = light.probeOcclusionLightIndex;
    active.occlusionMaskChannel = light.occlusionMaskChannel;
    active.lightmapBakeType = light.lightmapBakeType;
    active.mixedLightingMode = light.mixedLightingMode;
    active.isBaked = light.isBaked;
}

bool IsShadowmaskLight(const SharedLightData& light)
{
    return light.lightmapBakeType == kLightmapBakeMixed && light.mixedLightingMode == kMixedLightingShadowmask;
}

// The reference added here is given back when the active list is destroyed, overwritten or culled
// again. A directional light has no position to cull by, so it counts as on screen, with a
// full-screen rectangle and infinite bounds.
void SetupActiveDirectionalLight(SharedLightData& light, ActiveLight& active)
{
    light.AddRef();
    active = ActiveLight();
    active.lightData = &light;
    active.shadowsVisible = true;
    active.isVisibleOnScreen = true;
    const float inf = std::numeric_limits<float>::infinity();
    active.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    active.lightmapMode = GetLightmapModeForRender(light);
    CopyBakingOutput(light, active);
    active.cullingMask = light.cullingMask;
    active.shadowedLightIndex = -1;
    active.screenRect[0] = active.screenRect[1] = Rectf(0, 0, 1, 1);
    active.hasCookie = light.hasCookie;
    active.cookieTexture = light.cookieTexture;
    active.renderMode = uint32_t(light.renderMode);
    active.type = uint32_t(light.type);
    active.isOffscreen = false;
    active.visibilityFade = 1.0f;
    active.importance = GetLightImportance(light);
}

// Expects active.lightData to be set and already referenced by the caller. rects needs two entries
// when twoEyes is set, otherwise one. Passing onScreen as false also rules out visible shadows.
void SetupActiveLocalLight(const LocalLightCullingParameters& params, const ShadowCullData& shadow,
                           const Vector4f& sphere, const Rectf* rects, bool twoEyes, bool onScreen, float fade,
                           ActiveLight& active)
{
    const SharedLightData& light = *active.lightData;
    active.shadowedLightIndex = -1;
    active.isVisibleOnScreen = onScreen;
    active.hasTwoEyes = twoEyes;
    active.screenRect[0] = rects[0];
    active.screenRect[1] = twoEyes ? rects[1] : Rectf();
    active.visibilityFade = fade;
    active.boundingSphere = sphere;
    active.position = light.GetPosition();
    active.range = light.GetEffectiveRange();
    active.importance = GetLightImportance(light);
    active.isOffscreen = !onScreen;
    active.lightmapMode = GetLightmapModeForRender(light);
    CopyBakingOutput(light, active);
    active.cullingMask = light.cullingMask;
    active.hasCookie = light.hasCookie;
    active.cookieTexture = light.cookieTexture;
    active.renderMode = uint32_t(light.renderMode);
    active.type = uint32_t(light.type);

    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    const float depth = params.eyePlane.GetDistanceToPoint(centre);
    // Both planes are pulled inwards by a tenth of a percent, so a light that just touches one
    // counts as crossing it.
    const float nearPlane = 1.001f * shadow.nearDistance;
    const float farPlane = 0.999f * shadow.farDistance;
    float minDepth;
    if (light.type != kLightSpot)
    {
        // Nearest depth of the sphere. The plane tests below widen the radius by 1.27: at depth 10
        // with radius 8 and a near distance of 0.3, 10 - 10.16 = -0.16 lies below 0.3003, so the
        // light counts as crossing the near plane although its sphere starts at depth 2.
        minDepth = depth - radius;
        active.bounds = AABB(centre, Vector3f(radius, radius, radius));
        active.intersectsNear = depth - 1.27f * radius <= nearPlane;
        active.intersectsFar = depth + 1.27f * radius >= farPlane;
    }
    else
    {
        SpotLightBounds points;
        CalculateSpotLightBounds(light.range, light.cotanHalfSpotAngle, light.localToWorld, points);
        float lowest = std::numeric_limits<float>::infinity();
        float highest = -lowest;
        MinMaxAABB box;
        for (const Vector3f& p : points.points)
        {
            const float d = params.eyePlane.GetDistanceToPoint(p);
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
            box.Encapsulate(p);
        }
        active.intersectsNear = lowest <= nearPlane;
        active.intersectsFar = highest >= farPlane;
        // Both values are lower limits on the cone's depth, so the larger one is the closer
        // estimate: a lowest point at 4 and a sphere front at -2 give 4.
        minDepth = std::max(lowest, depth - radius);
        // A cone that starts beyond the far distance is hidden here although it passed the sphere
        // test. The light keeps its place among the on-screen entries and isOffscreen stays as set
        // above, so isVisibleOnScreen is the flag that tells.
        if (minDepth > params.farDistance)
        {
            active.isVisibleOnScreen = false;
            active.screenRect[0] = active.screenRect[1] = Rectf();
        }
        active.bounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    }

    bool shadows = minDepth < shadow.shadowDistance && params.shadowsInRange && active.isVisibleOnScreen;
    if (shadows && shadow.useSphereCulling)
    {
        // Two spheres touch when their centres are no farther apart than both radii together;
        // comparing squares avoids a root. Radius 3 and cull radius 5 give a limit of 64.
        const float reach = radius + shadow.shadowCullRadius;
        shadows = SqrMagnitude(centre - shadow.shadowCullCenter) <= reach * reach &&
                  IsObjectWithinShadowRange(shadow, active.bounds);
    }
    active.shadowsVisible = shadows;
}

// One culling job's share of the local lights.
struct CullLocalLightsJobData
{
    // The pointers here are borrowed, and what they point to must stay alive until
    // CombineLocalLightsJob has run; that job frees only this struct.
    const Plane* planes;
    int planeCount;
    const Vector4f* spheres;
    SharedLightData* const* lights;
    const ShadowCullData* shadow;
    LocalLightCullOutput* output;
    int rectsPerLight;
    int rangeCount;
    BlockRange ranges[16];
    int visibleCount[16];
    int fadingCount[16];
};

// Each range packs its hits from its own start index, so no two ranges write the same slot and no
// lock is needed. A range starting at 16 with two visible lights fills slots 16 and 17 and leaves
// its count for the combine step.
void CullLocalLightsJob(void* userData, unsigned rangeIndex)
{
    CullLocalLightsJobData& data = *static_cast<CullLocalLightsJobData*>(userData);
    const BlockRange& range = data.ranges[rangeIndex];
    LocalLightCullOutput& out = *data.output;
    int visible = 0, fading = 0;
    const int start = int(range.startIndex);
    for (int i = start; i < start + int(range.rangeSize); ++i)
    {
        out.eyeMasks[i] = 0;
        const Vector4f& sphere = data.spheres[i];
        const float d = PointDistanceToFrustum(sphere, data.planes, data.planeCount);
        if (d < sphere.w)
        {
            out.visible.indices[start + visible++] = i;
            const SharedLightData& light = *data.lights[i];
            if (light.type == kLightSpot || light.type == kLightPoint)
                CalculateLightScreenBounds(*data.shadow, light, out.rects + size_t(i) * data.rectsPerLight,
                                           out.eyeMasks[i]);
        }
        else if (d < 2.0f * sphere.w)
        {
            // Between one and two radii from the frustum the light fades out linearly: radius 10
            // at distance 15 gives 1 - 5 / 10 = 0.5. fades is indexed by position in the fading
            // list, not by light, so both are stored at the same slot.
            out.fading.indices[start + fading] = i;
            out.fades[start + fading] = 1.0f - (d - sphere.w) / sphere.w;
            ++fading;
        }
    }
    data.visibleCount[rangeIndex] = visible;
    data.fadingCount[rangeIndex] = fading;
}

// Closes the gaps the ranges left, once all of them are done. Copying in place works because the
// write position never passes the read position: with 3 hits in the range at 0, the first hit of
// the range at 16 moves to slot 3. Also frees the job data.
void CombineLocalLightsJob(void* userData)
{
    CullLocalLightsJobData* data = static_cast<CullLocalLightsJobData*>(userData);
    LocalLightCullOutput& out = *data->output;
    int visible = 0, fading = 0;
    for (int r = 0; r < data->rangeCount; ++r)
    {
        const int start = int(data->ranges[r].startIndex);
        for (int k = 0; k < data->visibleCount[r]; ++k)
            out.visible.indices[visible++] = out.visible.indices[start + k];
        for (int k = 0; k < data->fadingCount[r]; ++k)
        {
            out.fades[fading] = out.fades[start + k];
            out.fading.indices[fading++] = out.fading.indices[start + k];
        }
    }
    out.visible.size = visible;
    out.fading.size = fading;
    VORLA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

ActiveLights::~ActiveLights()
{
    for (ActiveLight& light : lights)
        if (light.lightData != nullptr)
            light.lightData->Release();
}

// Copying the entries copies raw record pointers without counting them, so the references are
// handled by hand: the destination's old ones are released first, the new ones added last. The
// source's own references keep shared records alive in between.
void CopyActiveLights(const ActiveLights& source, ActiveLights& destination)
{
    for (ActiveLight& light : destination.lights)
        if (light.lightData != nullptr)
            light.lightData->Release();
    destination.lights.assign(source.lights.begin(), source.lights.end());
    for (ActiveLight& light : destination.lights)
        if (light.lightData != nullptr)
            light.lightData->AddRef();
    destination.hasMainLight = source.hasMainLight;
    destination.numDirectional = source.numDirectional;
    destination.numOnscreenSpot = source.numOnscreenSpot;
    destination.numOnscreenPoint = source.numOnscreenPoint;
    destination.numOffscreenSpot = source.numOffscreenSpot;
    destination.numOffscreenPoint = source.numOffscreenPoint;
    destination.anyDirectionalShadows = source.anyDirectionalShadows;
    destination.directionalShadowmask = source.directionalShadowmask;
    destination.localShadowmask = source.localShadowmask;
}

void LightManager::InitializeClass()
{
    if (s_LightManager == nullptr)
        s_LightManager = VORLA_NEW(LightManager, kMemRenderer)();
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
        if (!kSystemTRS.IsValid())
            kSystemTRS = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition |
                                                  TransformChangeDispatch::kInterestedInGlobalRotation |
                                                  TransformChangeDispatch::kInterestedInGlobalScale);
}

void LightManager::CleanupClass()
{
    if (s_LightManager != nullptr)
        VORLA_DELETE(s_LightManager, kMemRenderer);
    s_LightManager = nullptr;
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
        dispatch->UnregisterSystem(kSystemTRS);
}

LightManager& GetLightManager()
{
    return *s_LightManager;
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager;
}

// A light already linked is left as it is. When the object, transform or dispatcher is missing,
// the light is still listed but its transform is not registered for change tracking.
void LightManager::AddLight(Light& light)
{
    if (light.GetListNode().IsInList())
        return;
    m_Lights.push_back(light.GetListNode());
    GameObject* go = light.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    if (transform != nullptr && dispatch != nullptr && kSystemTRS.IsValid())
        dispatch->SetSystemInterested(transform->GetTransformAccess(), kSystemTRS, true);
}

void LightManager::RemoveLight(Light& light)
{
    light.GetListNode().RemoveFromList();
}

// A light outside the list reports false, so its data counts as stale. For a listed light, a
// missing transform, hierarchy or system leaves nothing to compare with and the data counts as
// current. Reading the change bit does not clear it.
bool LightManager::IsLightTransformDataUpToDate(const Light& light) const
{
    if (!light.GetListNode().IsInList())
        return false;
    GameObject* go = light.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr || !kSystemTRS.IsValid())
        return true;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return true;
    return (access.hierarchy->changedSystems[access.index] & kSystemTRS.Mask()) == 0;
}

// Fetching the changes also clears them, so each entry must be handled in this one pass. Entries
// whose transform or object is gone, or whose object has no light, are skipped.
void LightManager::UpdateAllLightTransformData()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    if (dispatch == nullptr || !kSystemTRS.IsValid())
        return;
    dynamic_array<TransformAccessReadOnly> changed(kMemTempAlloc);
    dispatch->GetAndClearChangedTransforms(kSystemTRS, changed);
    for (const TransformAccessReadOnly& entry : changed)
    {
        Transform* transform = entry.hierarchy->transforms[entry.index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (Light* light = go != nullptr ? go->QueryComponent<Light>() : nullptr)
            light->UpdateLightDataTransforms();
    }
}

void RegisterCustomLightsCallback(CustomLightsCallback callback)
{
    if (s_CustomLightsCount < kMaxCustomLightsCallbacks)
        s_CustomLights[s_CustomLightsCount++] = callback;
}

void UnregisterCustomLightsCallback(CustomLightsCallback callback)
{
    for (int i = 0; i < s_CustomLightsCount; ++i)
        if (s_CustomLights[i] == callback)
        {
            // Later callbacks move down one slot, which keeps the call order: removing B from A,
            // B, C leaves A, C. Just the first match goes, so a callback registered twice stays
            // registered once.
            std::copy(s_CustomLights + i + 1, s_CustomLights + s_CustomLightsCount, s_CustomLights + i);
            --s_CustomLightsCount;
            return;
        }
}

bool HasCustomLightsCallbacks()
{
    return s_CustomLightsCount > 0;
}

bool IsLightValidToRender(const SharedLightData& light)
{
    if (light.type == kLightPoint)
        return light.range >= 1e-8f;
    if (light.type == kLightSpot)
        return light.range >= 0.001f && light.spotAngle >= 0.001f;
    return true;
}

// The low 32 bits of the mask hold the bake type, the high 32 bits the mixed mode. Area lights
// count as fully baked whatever their mask says, which makes IsValidRealtimeLight turn them away.
// Mixed lights other than subtractive render as real-time.
uint32_t GetLightmapModeForRender(const SharedLightData& light)
{
    if (light.type == kLightArea)
        return kLightmapModeFullyBaked;
    const uint64_t mask = light.GetLightmappingMaskForRuntime();
    switch (uint32_t(mask))
    {
    case kLightmapBakeBaked:
        return kLightmapModeFullyBaked;
    case kLightmapBakeMixed:
        return uint32_t(mask >> 32) == kMixedLightingSubtractive ? kLightmapModeMixedSubtractive : kLightmapModeRealtime;
    default:
        return kLightmapModeRealtime;
    }
}

bool IsValidRealtimeLight(const SharedLightData& light, uint32_t layerMask)
{
    if (GetLightmapModeForRender(light) == kLightmapModeFullyBaked || (light.cullingMask & layerMask) == 0 ||
        light.intensity < 0.001f)
        return false;
    return IsLightValidToRender(light);
}

// The colour weights sum to 1, so white light at intensity 2 scores 2 and pure green at the same
// intensity 1.18.
float GetLightImportance(const SharedLightData& light)
{
    return light.intensity * (0.3f * light.color.r + 0.59f * light.color.g + 0.11f * light.color.b);
}

// Returns -1 when there are no lights or all are marked not important. Shadow casters count
// sixteenfold: one of importance 0.5 scores 8 and beats a shadowless light of 5. On a tie the
// earlier light stays, because only a higher score replaces it.
int GetBrightestDirectionalLightIndex(SharedLightData* const* lights, size_t count)
{
    int best = -1;
    float bestScore = -1.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.renderMode == kLightRenderModeNotImportant)
            continue;
        float score = GetLightImportance(light);
        if (light.shadowType != kShadowNone)
            score *= 16.0f;
        if (best == -1 || score > bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

// The returned record carries no extra reference, so a caller that keeps it must add one. Without
// onlyValid, transforms are not refreshed here, and fully baked or dark lights take part too.
SharedLightData* FindBrightestDirectionalLight(bool onlyValid)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    for (ListNode<Light>& node : manager->GetAllLights())
    {
        Light& light = LightOf(node);
        if (light.GetLightData().type != kLightDirectional)
            continue;
        if (onlyValid)
        {
            light.EnsureLightDataTransformsUpToDate();
            if (!IsValidRealtimeLight(light.GetLightData(), 0xFFFFFFFFu))
                continue;
        }
        directional.push_back(light.GetSharedLightData());
    }
    const int index = GetBrightestDirectionalLightIndex(directional.data(), directional.size());
    return index >= 0 ? directional[size_t(index)] : nullptr;
}

// The caller provides local arrays with room for every light of the manager; entry i of all three
// describes the same light. Local records come back with one reference each for the caller to
// release, directional ones without.
int FindActiveLights(dynamic_array<SharedLightData*>& directional, SharedLightData** localLights, Vector4f* spheres,
                     uint8_t* fullyShadowed, const SceneCullingParameters& parameters, uint32_t cameraCullingMask)
{
    int count = 0;
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return 0;
    for (ListNode<Light>& node : manager->GetAllLights())
    {
        Light& light = LightOf(node);
        GameObject* go = light.GetGameObjectPtr();
        if (go == nullptr || (go->GetCullSceneMask() & parameters.sceneMask) == 0)
            continue;
        light.EnsureLightDataTransformsUpToDate();
        SharedLightData& data = *light.GetSharedLightData();
        if (!IsValidRealtimeLight(data, cameraCullingMask))
            continue;
        switch (data.type)
        {
        case kLightDirectional:
            directional.push_back(&data);
            break;
        case kLightSpot:
        case kLightPoint:
        {
            // The sphere sits at the apex, so a spot's radius must reach the rim of the cone's
            // base: range 10 with a half angle of 60 degrees gives 10 * 2 = 20.
            float radius = data.GetEffectiveRange();
            if (data.type == kLightSpot)
                radius *= data.invCosHalfSpotAngle;
            const Vector3f position = data.GetPosition();
            data.AddRef();
            localLights[count] = &data;
            spheres[count] = Vector4f(position.x, position.y, position.z, radius);
            fullyShadowed[count] = data.shadowType != kShadowNone && data.shadowStrength >= 1.0f ? 1 : 0;
            ++count;
            break;
        }
        // Area lights do not get this far, since IsValidRealtimeLight has already rejected them.
        default:
            ErrorStringObject("Unsupported light type", data.instanceID);
            break;
        }
    }
    return count;
}

// Puts the brightest light at index 0, where hasMainLight announces it, then the others in their
// given order. The active list must be empty on entry, since numDirectional is read from its final
// size. With brightest at -1 the loop adds every light.
void AddDirectionalLights(SharedLightData* const* lights, size_t count, ActiveLights& active)
{
    active.anyDirectionalShadows = false;
    active.directionalShadowmask = false;
    const int brightest = GetBrightestDirectionalLightIndex(lights, count);
    auto add = [&](SharedLightData& light) {
        active.lights.push_back(ActiveLight());
        SetupActiveDirectionalLight(light, active.lights.back());
        if (light.shadowType != kShadowNone)
            active.anyDirectionalShadows = true;
        if (IsShadowmaskLight(light))
            active.directionalShadowmask = true;
    };
    active.hasMainLight = brightest >= 0;
    if (brightest >= 0)
        add(*lights[brightest]);
    for (size_t i = 0; i < count; ++i)
        if (int(i) != brightest)
            add(*lights[i]);
    active.numDirectional = active.lights.size();
}

// The plane passes through the camera with the view direction as its normal, so distance to it is
// view depth: a camera at z = 5 looking along +z gives -5, and a point at z = 12 lies at depth 7.
// shadowsInRange is false when shadows end before the near distance, which turns off the shadows
// of every culled local light.
void InitLocalLightCullingParameters(const ShadowCullData& shadow, LocalLightCullingParameters& out)
{
    out.eyePlane = Plane(shadow.viewDirection, -Dot(shadow.viewDirection, shadow.cameraPosition));
    out.farDistance = shadow.farDistance;
    out.shadowsInRange = shadow.shadowDistance > shadow.nearDistance;
    out.cullingMask = shadow.cullingMask;
}

// All callbacks get the spot pass before any gets the point pass. AddActiveLocalLights depends on
// this: it takes the first numOnscreenSpot custom entries as spots and the ones after them as
// points.
void AddActiveCustomLights(const LocalLightCullingParameters& params, const CullResults& results,
                           ActiveLights& customLights)
{
    uint64_t counts[2] = {0, 0};
    const int types[2] = {kLightSpot, kLightPoint};
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < s_CustomLightsCount; ++i)
            s_CustomLights[i](params, results, customLights, counts[pass], types[pass]);
    customLights.numOnscreenSpot = counts[0];
    customLights.numOnscreenPoint = counts[1];
}

// Wraps the light in a cube or pyramid and projects that once per eye, so rects needs one entry
// per eye. eyeMask gets bit 0 for the first eye and bit 1 for the second, 3 meaning both; other
// light types have no polygons and end with 0.
void CalculateLightScreenBounds(const ShadowCullData& shadow, const SharedLightData& light, Rectf* rects,
                                uint8_t& eyeMask)
{
    Vector3f vertices[24];
    uint8_t counts[6];
    int polygons = 0;
    if (light.type == kLightPoint)
    {
        const Vector3f c = light.GetPosition();
        const float r = light.range;
        Vector3f corner[8];
        // The bits of i pick the signs: corner 5, binary 101, is +x, -y, +z. The kFaces indices
        // rely on this numbering.
        for (int i = 0; i < 8; ++i)
            corner[i] = c + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                vertices[f * 4 + k] = corner[kFaces[f][k]];
            counts[f] = 4;
        }
        polygons = 6;
    }
    else if (light.type == kLightSpot)
    {
        SpotLightBounds spot;
        CalculateSpotLightBounds(light.range, light.cotanHalfSpotAngle, light.localToWorld, spot);
        const Vector3f& apex = spot.points[0];
        int v = 0;
        for (int k = 1; k <= 4; ++k)
            vertices[v++] = spot.points[k];
        counts[0] = 4;
        for (int k = 0; k < 4; ++k)
        {
            vertices[v++] = apex;
            vertices[v++] = spot.points[1 + k];
            vertices[v++] = spot.points[1 + (k + 1) % 4];
            counts[1 + k] = 3;
        }
        polygons = 5;
    }
    eyeMask = 0;
    const int eyes = shadow.stereo ? 2 : 1;
    for (int e = 0; e < eyes; ++e)
    {
        MinMaxAABB bounds;
        if (polygons > 0)
            CalcHullBounds(vertices, counts, polygons, shadow.stereo ? shadow.eyeWorldToClip[e] : shadow.worldToClip,
                           bounds);
        const Vector3f lo = bounds.m_Min, hi = bounds.m_Max;
        // Maps -1..1 to 0..1: lo.x = -0.5 and hi.x = 0.5 give x = 0.25 and width 0.5. A hull
        // without area gets an empty rectangle and no bit, and AddActiveLocalLights then treats
        // the light as off screen.
        if (polygons > 0 && hi.x > lo.x && hi.y > lo.y)
        {
            rects[e] = Rectf((lo.x + 1.0f) / 2.0f, (lo.y + 1.0f) / 2.0f, (hi.x - lo.x) / 2.0f, (hi.y - lo.y) / 2.0f);
            eyeMask |= uint8_t(1u << e);
        }
        else
            rects[e] = Rectf();
    }
}

// With no lights, fence and output are left untouched. Without a job queue the ranges run here one
// after another and are combined, so output is complete on return; otherwise it is complete only
// once fence is.
void CullLocalLights(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& parameters, int count,
                     const Vector4f* spheres, SharedLightData* const* lights, const ShadowCullData& shadow,
                     LocalLightCullOutput& output)
{
    if (count == 0)
        return;
    CullLocalLightsJobData* data = VORLA_NEW(CullLocalLightsJobData, kMemTempJobAlloc)();
    data->planes = parameters.cullingPlanes;
    data->planeCount = parameters.cullingPlaneCount;
    data->spheres = spheres;
    data->lights = lights;
    data->shadow = &shadow;
    data->output = &output;
    data->rectsPerLight = shadow.stereo ? 2 : 1;
    data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, count, kMinLightsPerJob);
    if (!JobQueueCreated())
    {
        for (int r = 0; r < data->rangeCount; ++r)
            CullLocalLightsJob(data, unsigned(r));
        CombineLocalLightsJob(data);
        return;
    }
    ScheduleJobForEachDependsInternal(fence, &CullLocalLightsJob, data, data->rangeCount, dependsOn,
                                      &CombineLocalLightsJob);
}

// Appends in a fixed order that the counts describe: on-screen spots, custom spots, on-screen
// points, custom points, then off-screen spots and off-screen points. A group is found by adding
// up the counts before it, so entries must not be reordered. Custom lights count as on screen.
void AddActiveLocalLights(const LocalLightCullingParameters& params, const ShadowCullData& shadow,
                          SharedLightData* const* lights, const Vector4f* spheres, LocalLightCullOutput& output,
                          ActiveLights& active, const ActiveLights& customLights)
{
    active.localShadowmask = false;
    const int rectsPerLight = shadow.stereo ? 2 : 1;
    // Off-screen candidates: the fading lights, then visible ones with no rectangle (fade 1).
    dynamic_array<int> offscreen(kMemTempJobAlloc);
    dynamic_array<float> offscreenFades(kMemTempJobAlloc);
    for (int k = 0; k < output.fading.size; ++k)
    {
        offscreen.push_back(output.fading.indices[k]);
        offscreenFades.push_back(output.fades[k]);
    }
    const int types[2] = {kLightSpot, kLightPoint};
    uint64_t onscreen[2] = {0, 0};
    for (int t = 0; t < 2; ++t)
    {
        for (int k = 0; k < output.visible.size; ++k)
        {
            const int i = output.visible.indices[k];
            SharedLightData& light = *lights[i];
            if (light.type != types[t])
                continue;
            // The sphere reached the frustum but no eye got a rectangle, so the light is put off
            // to the second loop at full fade.
            if (output.eyeMasks[i] == 0)
            {
                offscreen.push_back(i);
                offscreenFades.push_back(1.0f);
                continue;
            }
            // This reference belongs to the active list; the one from FindActiveLights is released
            // separately by the job.
            light.AddRef();
            active.lights.push_back(ActiveLight());
            ActiveLight& entry = active.lights.back();
            entry.lightData = &light;
            SetupActiveLocalLight(params, shadow, spheres[i], output.rects + size_t(i) * rectsPerLight, shadow.stereo,
                                  true, 1.0f, entry);
            ++onscreen[t];
            if (IsShadowmaskLight(light))
                active.localShadowmask = true;
        }
        const size_t first = t == 0 ? 0 : size_t(customLights.numOnscreenSpot);
        const size_t n = t == 0 ? size_t(customLights.numOnscreenSpot) : size_t(customLights.numOnscreenPoint);
        for (size_t c = first; c < first + n && c < customLights.lights.size(); ++c)
        {
            active.lights.push_back(customLights.lights[c]);
            if (active.lights.back().lightData != nullptr)
                active.lights.back().lightData->AddRef();
            ++onscreen[t];
        }
    }
    active.numOnscreenSpot = onscreen[0];
    active.numOnscreenPoint = onscreen[1];

    uint64_t offscreenCounts[2] = {0, 0};
    const Rectf zero[2];
    for (int t = 0; t < 2; ++t)
        for (size_t k = 0; k < offscreen.size(); ++k)
        {
            const int i = offscreen[k];
            SharedLightData& light = *lights[i];
            if (light.type != types[t])
                continue;
            light.AddRef();
            active.lights.push_back(ActiveLight());
            ActiveLight& entry = active.lights.back();
            entry.lightData = &light;
            SetupActiveLocalLight(params, shadow, spheres[i], zero, false, false, offscreenFades[k], entry);
            ++offscreenCounts[t];
        }
    active.numOffscreenSpot = offscreenCounts[0];
    active.numOffscreenPoint = offscreenCounts[1];
}
