/*
 * Resolves a character code to a glyph and to the font asset that holds it. Both search overloads
 * hand over to one recursive helper, which tries the asset itself before its fallbacks. They share
 * a single static list of visited instance IDs that outlives each call, so the entry point used
 * decides whether earlier visits still count.
 */
#include "Scripts/RichText/Core/FontUtilities.h"

#include <algorithm>

namespace Scrivo
{
namespace
{
dynamic_array<int32_t>& Visited()
{
    static dynamic_array<int32_t> visited(kMemRichText);
    return visited;
}
} // namespace

const dynamic_array<int32_t>& VisitedFontAssetIDs()
{
    return Visited();
}

SCV_FontAsset* SearchForGlyph(SCV_FontAsset* asset, int32_t code, SCV_Glyph*& glyph)
{
    Visited().clear();
    return SearchForGlyphInternal(asset, code, glyph);
}

SCV_FontAsset* SearchForGlyph(const dynamic_array<SCV_FontAsset*>* assets, int32_t code, SCV_Glyph*& glyph)
{
    glyph = nullptr;
    if (assets == nullptr)
        return nullptr;
    for (SCV_FontAsset* asset : *assets)
        if (SCV_FontAsset* found = SearchForGlyphInternal(asset, code, glyph))
            return found;
    glyph = nullptr;
    return nullptr;
}

SCV_FontAsset* SearchForGlyphInternal(SCV_FontAsset* asset, int32_t code, SCV_Glyph*& glyph)
{
    glyph = nullptr;
    if (asset == nullptr)
        return nullptr;
    // An asset without a face record has no dictionary: it holds nothing.
    if (asset->characterDictionary() == nullptr)
        return nullptr;
    if (SCV_Glyph* found = asset->FindGlyph(code))
    {
        glyph = found;
        return asset;
    }
    dynamic_array<int32_t>& visited = Visited();
    for (SCV_FontAsset* fallback : asset->fallbackFontAssets)
    {
        if (fallback == nullptr)
            continue;
        const int32_t id = fallback->GetInstanceID();
        if (std::find(visited.begin(), visited.end(), id) != visited.end())
            continue;
        // Recorded before the descent, so a chain that leads back to this fallback skips it. The
        // starting asset is not recorded, so a cycle can enter it once more.
        visited.push_back(id);
        if (SCV_FontAsset* found = SearchForGlyphInternal(fallback, code, glyph))
            return found;
    }
    glyph = nullptr;
    return nullptr;
}
} // namespace Scrivo
