#pragma once
// The process-wide map from a texture id to the back end's native texture
// record. Lookups from any thread without a lock; registration and removal
// take the map's mutex. Exists from device creation to destruction.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"

class TextureIdMap
{
public:
    typedef GfxDoubleCache<TextureID, intptr_t, GfxGenericHash<TextureID>, std::equal_to<TextureID>,
                           GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                           GfxDoubleCacheDefaultEmptyDeletedGenerator<TextureID> >
        Cache;

    static void Initialize();
    static void Cleanup();
    static bool IsInitialized() { return s_Textures != nullptr; }

    // 0 when the id has no native texture.
    static intptr_t QueryNativeTexture(TextureID id);
    static void UpdateTexture(TextureID id, intptr_t nativeTexture);
    static void RemoveTexture(TextureID id);

    static Cache* s_Textures;
};
