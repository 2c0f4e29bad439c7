/*
 * Finds a sprite by unicode or name hash, first in the asset itself and then depth-first through
 * its fallbacks. The public searches differ only in the member function they pass to Search, which
 * hands over to ListSearch and AssetSearch; those two call each other. A shared visited list ends
 * cycles between fallbacks, and -1 is the index for a miss throughout.
 */
#include "Scripts/RichText/Core/SpriteAsset.h"

#include "Scripts/RichText/Core/Settings.h"

#include <algorithm>

namespace Scrivo
{
namespace
{
// Shared by all searches and emptied by Search, so one search must finish before another starts.
dynamic_array<int32_t>& Visited()
{
    static dynamic_array<int32_t> visited(kMemRichText);
    return visited;
}

using Lookup = int32_t (SCV_SpriteAsset::*)(int32_t);

SCV_SpriteAsset* AssetSearch(SCV_SpriteAsset* asset, int32_t key, bool include, Lookup lookup, int32_t& index);

SCV_SpriteAsset* ListSearch(dynamic_array<SCV_SpriteAsset*>& list, int32_t key, bool include, Lookup lookup, int32_t& index)
{
    dynamic_array<int32_t>& visited = Visited();
    for (SCV_SpriteAsset* entry : list)
    {
        if (entry == nullptr)
            continue;
        const int32_t id = entry->GetInstanceID();
        if (std::find(visited.begin(), visited.end(), id) != visited.end())
            continue;
        // Marked before descending, so a fallback that leads back to this asset is skipped. If A
        // lists B and C, and B lists A and D, the order is A, B, D, C.
        visited.push_back(id);
        if (SCV_SpriteAsset* found = AssetSearch(entry, key, include, lookup, index))
            return found;
    }
    index = -1;
    return nullptr;
}

SCV_SpriteAsset* AssetSearch(SCV_SpriteAsset* asset, int32_t key, bool include, Lookup lookup, int32_t& index)
{
    index = (asset->*lookup)(key);
    if (index != -1)
        return asset;
    if (include && !asset->fallbackSpriteAssets.empty())
        return ListSearch(asset->fallbackSpriteAssets, key, include, lookup, index);
    index = -1;
    return nullptr;
}

SCV_SpriteAsset* Search(SCV_SpriteAsset* asset, int32_t key, bool include, Lookup lookup, int32_t& index)
{
    index = -1;
    if (asset == nullptr)
        return nullptr;
    index = (asset->*lookup)(key);
    if (index != -1)
        return asset;
    // The starting asset is entered because its own table has just missed.
    Visited().clear();
    Visited().push_back(asset->GetInstanceID());
    if (!include)
        return nullptr;
    // The default sprite asset is searched only for an asset without fallbacks.
    if (!asset->fallbackSpriteAssets.empty())
        return ListSearch(asset->fallbackSpriteAssets, key, include, lookup, index);
    const SCV_Settings* settings = SCV_Settings::instance();
    if (settings != nullptr && settings->defaultSpriteAsset != nullptr)
        return AssetSearch(settings->defaultSpriteAsset, key, include, lookup, index);
    index = -1;
    return nullptr;
}
} // namespace

// Stores list positions, so the tables must be rebuilt after sprites are added, removed or
// reordered. For a repeated hash or unicode the first sprite wins, as insert keeps an existing
// key.
void SCV_SpriteAsset::UpdateLookupTables()
{
    m_unicodeLookup.clear();
    m_nameLookup.clear();
    for (size_t i = 0; i < spriteInfoList.size(); ++i)
    {
        m_nameLookup.insert(spriteInfoList[i].hashCode, static_cast<int32_t>(i));
        m_unicodeLookup.insert(spriteInfoList[i].unicode, static_cast<int32_t>(i));
    }
    m_lookupsBuilt = true;
}

int32_t SCV_SpriteAsset::GetSpriteIndexFromHashcode(int32_t hash)
{
    if (!m_lookupsBuilt)
        UpdateLookupTables();
    auto it = m_nameLookup.find(hash);
    return it != m_nameLookup.end() ? it->second : -1;
}

int32_t SCV_SpriteAsset::GetSpriteIndexFromUnicode(int32_t code)
{
    if (!m_lookupsBuilt)
        UpdateLookupTables();
    auto it = m_unicodeLookup.find(code);
    return it != m_unicodeLookup.end() ? it->second : -1;
}

// The index belongs to the returned asset's list, and that asset may be a fallback and not the one
// passed in.
SCV_SpriteAsset* SCV_SpriteAsset::SearchForSpriteByUnicode(SCV_SpriteAsset* asset, int32_t code, bool includeFallbacks, int32_t& index)
{
    return Search(asset, code, includeFallbacks, &SCV_SpriteAsset::GetSpriteIndexFromUnicode, index);
}

SCV_SpriteAsset* SCV_SpriteAsset::SearchForSpriteByHashCode(SCV_SpriteAsset* asset, int32_t hash, bool includeFallbacks, int32_t& index)
{
    return Search(asset, hash, includeFallbacks, &SCV_SpriteAsset::GetSpriteIndexFromHashcode, index);
}
} // namespace Scrivo
