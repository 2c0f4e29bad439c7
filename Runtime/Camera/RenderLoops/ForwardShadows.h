#pragma once
// The forward loop's shadow maps: one main shadow light and any number of
// additional ones, each with the bounds of the receivers it lights. Maps are
// prepared while the pass data is collected, rendered before the forward
// jobs (or taken from the camera's shadow map cache), read by the jobs and
// released when the loop ends. Main thread, except Apply (render jobs).

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Math/Matrix4x4.h"

struct ActiveLight;
struct CullResults;
struct ForwardShaderRenderLoop;
struct ShaderPassContext;
struct ShadowCachingData;
struct ShadowMapJobHeader;
class RenderTexture;

struct ForwardShadowMap
{
    const ActiveLight* light = nullptr;
    // What the passes sample: the shadow map or the screen-space mask.
    TextureRef shadowTexture;
    // A mask to release after rendering, or null.
    RenderTexture* screenSpaceTexture = nullptr;
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    MinMaxAABB receiverBounds;
    const ShadowCachingData* cachedShadowMap = nullptr;
    // One counted reference, released by the loop's clean-up.
    ShadowMapJobHeader* shadowJob = nullptr;
    bool releaseScreenSpaceTexture = false;
};

// The light's caster bounds from its cull, which outlive the loops' shadow
// jobs; null for a light without a shadowed-light record.
MinMaxAABB* ShadowCasterBoundsOf(const CullResults& results, const ActiveLight& light);

// Adds the receiver to the light's map, or a map for the light unless a
// local light lies wholly beyond the shadow distance.
void PutAdditionalShadowLight(const AABB& receiverBounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                              float shadowDistance, dynamic_array<ForwardShadowMap>& maps);

// Shadow properties of a light for the passes that draw with it; "keywordsOn"
// says whether shadow keywords are set.
struct ShadowLightProperties
{
    ShaderPassContext& pass;
    const ForwardShaderRenderLoop& loop;
    bool keywordsOn = false;

    void Apply(const ActiveLight& light, const ForwardShadowMap& map, bool directional);
};
