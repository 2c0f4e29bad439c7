/*
 * Holds a camera's shadow maps in an ordered map from key to record, with a side list for maps
 * whose key was already taken. Lookups read the map alone; the clear returns the textures of both
 * to the pool. Destroying frees just the containers, so the clear has to run first for the
 * textures to go back.
 */
#include "Runtime/Camera/ShadowMapCache.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Graphics/RenderBufferManager.h"

#include <algorithm>
#include <map>

class ShadowMapCache
{
public:
    std::map<int32_t, ShadowCachingData, std::less<int32_t>,
             stl_allocator<std::pair<const int32_t, ShadowCachingData>, kMemShadowId>>
        entries;
    // Maps of records stored under a taken key: the loop that rendered them
    // still samples them this frame, so they go back at the clear.
    dynamic_array<RenderTexture*> dropped{kMemShadow};
};

ShadowMapCache* CreateShadowMapCache()
{
    return VORLA_NEW(ShadowMapCache, kMemShadow)();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    VORLA_DELETE(cache, kMemShadow);
}

void ClearShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    dynamic_array<RenderTexture*> released(kMemTempAlloc);
    auto release = [&released](RenderTexture* texture) {
        // Two records may name the same texture, so each pointer is looked up among those already
        // returned before it goes to the pool.
        if (texture == nullptr || std::find(released.begin(), released.end(), texture) != released.end())
            return;
        released.push_back(texture);
        GetRenderBufferManager().ReleaseTempBuffer(texture);
    };
    for (const auto& [key, record] : cache->entries)
        release(record.shadowMap);
    for (RenderTexture* texture : cache->dropped)
        release(texture);
    cache->entries.clear();
    cache->dropped.clear();
}

const ShadowCachingData* FindShadowMapInCache(const ShadowMapCache* cache, int32_t key)
{
    if (cache == nullptr)
        return nullptr;
    auto found = cache->entries.find(key);
    return found != cache->entries.end() ? &found->second : nullptr;
}

void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& record, int32_t key)
{
    if (cache == nullptr)
        return;
    // A failed emplace leaves the old record in place, so a pointer from FindShadowMapInCache
    // stays valid until the clear.
    if (!cache->entries.emplace(key, record).second && record.shadowMap != nullptr)
        cache->dropped.push_back(record.shadowMap);
}
