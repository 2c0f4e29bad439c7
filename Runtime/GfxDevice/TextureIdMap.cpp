/*
 * Wraps one shared cache in null checks, so before Initialize a lookup gives 0 and updates and
 * removals do nothing.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

TextureIdMap::Cache* TextureIdMap::s_Textures = nullptr;

void TextureIdMap::Initialize()
{
    if (s_Textures == nullptr)
        s_Textures = VORLA_NEW(Cache, kMemRenderer)(kMemRenderer);
}

void TextureIdMap::Cleanup()
{
    if (s_Textures != nullptr)
        VORLA_DELETE(s_Textures, kMemRenderer);
}

intptr_t TextureIdMap::QueryNativeTexture(TextureID id)
{
    // Find's result is dereferenced at once, so the fallback must be an object with an address.
    static const intptr_t kNone = 0;
    return s_Textures != nullptr ? *s_Textures->Find(id, &kNone) : 0;
}

void TextureIdMap::UpdateTexture(TextureID id, intptr_t nativeTexture)
{
    if (s_Textures != nullptr)
        s_Textures->Set(id, nativeTexture);
}

void TextureIdMap::RemoveTexture(TextureID id)
{
    if (s_Textures != nullptr)
        s_Textures->Erase(id);
}
