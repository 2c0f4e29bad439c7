#pragma once
// The light registry, and the per-camera step that turns the registered
// lights into that camera's active lights: which lights are valid and in
// view, the main directional light, each local light's screen rectangle,
// bounds, importance and shadow eligibility, in the fixed order the render
// loops rely on. The registry and the set-up run on the main thread; the
// local-light culling in jobs of the camera's cull.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Light;
struct CullResults;
struct ShadowCullData;

// How a light's baked data takes part in rendering.
enum LightmapModeForRender : uint32_t
{
    kLightmapModeRealtime = 0,
    kLightmapModeMixedSubtractive = 1,
    kLightmapModeFullyBaked = 2,
};

// One light active for one camera; holds one reference of its record.
struct ActiveLight
{
    SharedLightData* lightData = nullptr;
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmapBakeType = 0;
    int32_t mixedLightingMode = 0;
    bool isBaked = false;
    int32_t shadowedLightIndex = -1;
    bool shadowsVisible = false;
    bool isVisibleOnScreen = false;
    uint32_t lightmapMode = 0;
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB bounds = AABB::zero;
    Rectf screenRect[2];
    bool hasTwoEyes = false;
    bool hasCookie = false;
    TextureRef cookieTexture;
    uint32_t renderMode = 0;
    uint32_t type = 0;
    Vector4f boundingSphere = Vector4f(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0);
    float range = 0.0f;
    float importance = 0.0f;
    bool isOffscreen = false;
    float visibilityFade = 1.0f;
};

// The active lights of one cull: directional (main first), on-screen spot,
// on-screen point, off-screen spot, off-screen point, in that order.
struct ActiveLights
{
    ActiveLights() = default;
    // Releases one reference of every light's record.
    ~ActiveLights();
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    dynamic_array<ActiveLight> lights{kMemTempJobAlloc};
    bool hasMainLight = false;
    uint64_t numDirectional = 0;
    uint64_t numOnscreenSpot = 0;
    uint64_t numOnscreenPoint = 0;
    uint64_t numOffscreenSpot = 0;
    uint64_t numOffscreenPoint = 0;
    bool anyDirectionalShadows = false;
    bool directionalShadowmask = false;
    bool localShadowmask = false;
};

// The array and the counts, with one more reference of every record.
void CopyActiveLights(const ActiveLights& source, ActiveLights& destination);

struct LocalLightCullingParameters
{
    Plane eyePlane;
    float farDistance = 0.0f;
    bool shadowsInRange = false;
    uint32_t cullingMask = 0;
};

class LightManager
{
public:
    typedef List<ListNode<Light>> LightList;

    static void InitializeClass();
    static void CleanupClass();
    static TransformChangeSystemHandle kSystemTRS;

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    LightList& GetAllLights() { return m_Lights; }
    int CountLights() const { return m_Lights.size(); }

    bool IsLightTransformDataUpToDate(const Light& light) const;
    // Refreshes the record of every light whose transform changed.
    void UpdateAllLightTransformData();

private:
    LightList m_Lights;
};

LightManager& GetLightManager();
LightManager* GetLightManagerPtr();

// Custom lights: called for spot (type 0) then point (type 2) lights; a
// callback appends its lights of that type and counts them.
typedef void (*CustomLightsCallback)(const LocalLightCullingParameters& params, const CullResults& results,
                                     ActiveLights& customLights, uint64_t& count, int type);
void RegisterCustomLightsCallback(CustomLightsCallback callback);
void UnregisterCustomLightsCallback(CustomLightsCallback callback);
bool HasCustomLightsCallbacks();

bool IsValidRealtimeLight(const SharedLightData& light, uint32_t layerMask);
bool IsLightValidToRender(const SharedLightData& light);
uint32_t GetLightmapModeForRender(const SharedLightData& light);
inline bool HasBakedDirectLightInLightmap(uint32_t mode)
{
    return mode != kLightmapModeRealtime;
}
// intensity x (0.3 r + 0.59 g + 0.11 b).
float GetLightImportance(const SharedLightData& light);

// Index of the main directional light among the given ones, -1 for none.
int GetBrightestDirectionalLightIndex(SharedLightData* const* lights, size_t count);
// Over the registered lights; onlyValid keeps only valid realtime lights.
SharedLightData* FindBrightestDirectionalLight(bool onlyValid);

// Cull steps, in the order the camera's light culling runs them.
int FindActiveLights(dynamic_array<SharedLightData*>& directional, SharedLightData** localLights, Vector4f* spheres,
                     uint8_t* fullyShadowed, const SceneCullingParameters& parameters, uint32_t cameraCullingMask);
void AddDirectionalLights(SharedLightData* const* lights, size_t count, ActiveLights& active);
void InitLocalLightCullingParameters(const ShadowCullData& shadow, LocalLightCullingParameters& out);
void AddActiveCustomLights(const LocalLightCullingParameters& params, const CullResults& results,
                           ActiveLights& customLights);

// The outputs of one camera's local-light culling (job memory of the cull).
struct LocalLightCullOutput
{
    IndexList visible;
    IndexList fading;
    float* fades = nullptr;
    Rectf* rects = nullptr;
    uint8_t* eyeMasks = nullptr;
};

// Schedules the culling jobs; nothing when count is 0. The shadow data and
// arrays stay alive until the output fence completes.
void CullLocalLights(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& parameters, int count,
                     const Vector4f* spheres, SharedLightData* const* lights, const ShadowCullData& shadow,
                     LocalLightCullOutput& output);
void AddActiveLocalLights(const LocalLightCullingParameters& params, const ShadowCullData& shadow,
                          SharedLightData* const* lights, const Vector4f* spheres, LocalLightCullOutput& output,
                          ActiveLights& active, const ActiveLights& customLights);
// The light's rectangles (two in stereo) and the eye mask of the eyes that see it.
void CalculateLightScreenBounds(const ShadowCullData& shadow, const SharedLightData& light, Rectf* rects,
                                uint8_t& eyeMask);
