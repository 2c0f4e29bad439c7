#pragma once
// Sprite sheets drawn inline like characters: the sprite records, their
// lookups by unicode and by name hash (the first record of a key wins) and
// the search through fallback sprite assets. Main thread.

#include "Scripts/RichText/Core/FontAsset.h"

namespace Scrivo
{
struct SCV_Sprite : SCV_TextElement
{
    core::string name;
    int32_t hashCode = 0;
    int32_t unicode = 0;
    float pivot[2] = {0, 0};
};

class SCV_SpriteAsset : public SCV_Asset
{
public:
    Texture* spriteSheet = nullptr;
    dynamic_array<SCV_Sprite> spriteInfoList{kMemRichText};
    dynamic_array<SCV_SpriteAsset*> fallbackSpriteAssets{kMemRichText};

    void UpdateLookupTables();
    int32_t GetSpriteIndexFromHashcode(int32_t hash);
    int32_t GetSpriteIndexFromUnicode(int32_t code);

    static SCV_SpriteAsset* SearchForSpriteByUnicode(SCV_SpriteAsset* asset, int32_t code, bool includeFallbacks, int32_t& index);
    static SCV_SpriteAsset* SearchForSpriteByHashCode(SCV_SpriteAsset* asset, int32_t hash, bool includeFallbacks, int32_t& index);

private:
    core::hash_map<int32_t, int32_t> m_unicodeLookup{kMemRichText};
    core::hash_map<int32_t, int32_t> m_nameLookup{kMemRichText};
    bool m_lookupsBuilt = false;
};
} // namespace Scrivo
