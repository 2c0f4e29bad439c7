#pragma once
// SCV_FontUtilities: the font asset that can draw a character, found depth
// first through the fallback graph. Each fallback is entered at most once
// per query, so shared nodes and cycles end. Main thread, not re-entrant.

#include "Scripts/RichText/Core/FontAsset.h"

namespace Scrivo
{
// Clears the visited list, then searches the asset and its fallbacks.
SCV_FontAsset* SearchForGlyph(SCV_FontAsset* asset, int32_t code, SCV_Glyph*& glyph);
// Each member in order, without clearing the visited list first.
SCV_FontAsset* SearchForGlyph(const dynamic_array<SCV_FontAsset*>* assets, int32_t code, SCV_Glyph*& glyph);
SCV_FontAsset* SearchForGlyphInternal(SCV_FontAsset* asset, int32_t code, SCV_Glyph*& glyph);
// The instance IDs entered since the last single-asset search.
const dynamic_array<int32_t>& VisitedFontAssetIDs();
} // namespace Scrivo
