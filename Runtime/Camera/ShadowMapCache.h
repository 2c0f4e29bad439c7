#pragma once
// The shadow maps one camera rendered while it renders, keyed by light
// instance ID, so that a light's map is rendered once per camera render (or
// stereo frame). The cache holds no reference on the textures: they stay
// temporary textures of the pool until the cache is cleared. Main thread
// (the thread driving the camera's render loops).

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class RenderTexture;
class ShadowMapCache;

struct ShadowCachingData
{
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    float splitDistances[4] = {0, 0, 0, 0};
    uint32_t extra = 0;
    Vector4f splitSpheres[4];
    int32_t cascadeCount = 0;
};

ShadowMapCache* CreateShadowMapCache();
// Frees the entries and the cache (null allowed); the textures are not released.
void DestroyShadowMapCache(ShadowMapCache* cache);
// Hands every shadow map back to the pool, each once, and empties the cache.
void ClearShadowMapCache(ShadowMapCache* cache);
// The record stored under the key, null when none is.
const ShadowCachingData* FindShadowMapInCache(const ShadowMapCache* cache, int32_t key);
// A copy under the key; a taken key keeps its record, and the new record's
// map goes back to the pool at the next clear.
void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& record, int32_t key);
