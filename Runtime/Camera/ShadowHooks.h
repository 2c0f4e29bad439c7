#pragma once
// What lights and render loops ask of the shadow side, which installs its
// members at start-up. A null member: no light casts, no shadow map is made,
// and the shadow keywords stay off. Main thread unless said.

#include <cstdint>

class Camera;
class RenderTexture;
struct ActiveLight;
struct CullResults;
struct ShaderPassContext;
struct ShadowMapJobHeader;
struct AABB;
class Matrix4x4f;
struct Vector4f;

struct ShadowHooks
{
    // A counted job header for the light's maps, or null; then its map.
    ShadowMapJobHeader* (*prepareShadowMaps)(const CullResults& results, const ActiveLight& light,
                                             const AABB& receiverBounds);
    // Drops one count of a header prepareShadowMaps gave.
    void (*releaseShadowJob)(ShadowMapJobHeader* header);
    RenderTexture* (*renderShadowMaps)(ShadowMapJobHeader* header, ShaderPassContext& pass, int flags);
    RenderTexture* (*computeScreenSpaceShadowMap)(Camera& camera, const ActiveLight& light, RenderTexture* shadowMap,
                                                  int shadowType, int projection, ShaderPassContext& pass, int flags);
    void (*setShadowsKeywords)(ShaderPassContext& pass, int lightType, int shadowType, int projection,
                               bool screenSpace, bool soft);
    void (*setNoShadowsKeywords)(ShaderPassContext& pass);
    void (*calculateLightShadowFade)(const Camera& camera, float strength, int lightType, float radius,
                                     Vector4f& outFade);
    void (*setCascadedShadowShaderParams)(const Matrix4x4f* matrices, int cascadeCount, const float* splitDistances,
                                          const Vector4f* splitSpheres, int mapSize, ShaderPassContext& pass);
    bool (*shouldUseShadows)(bool soft);
};

void SetShadowHooks(const ShadowHooks& hooks);
const ShadowHooks& GetShadowHooks();
