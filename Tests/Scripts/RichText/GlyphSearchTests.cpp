// The glyph search through fallback graphs, the sprite search, and the
// first-of-a-hash rules of sprites and styles.
#include "Scripts/RichText/Core/FontUtilities.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/StyleSheet.h"
#include "Scripts/RichText/Core/TextUtilities.h"

#include <gtest/gtest.h>

using namespace Scrivo;

namespace
{
// Gives the asset a face record, an empty kerning table and one glyph per code. The face record
// matters: without one an asset has no dictionary and answers that it holds nothing.
// ReadFontDefinition is not called here, so the first search has to build the lookups itself.
void Holding(SCV_FontAsset& asset, std::initializer_list<int32_t> codes)
{
    asset.AddFaceInfo(FaceInfo());
    asset.AddKerningInfo(KerningTable());
    dynamic_array<SCV_Glyph> glyphs(kMemTempAlloc);
    for (int32_t code : codes)
    {
        SCV_Glyph g;
        g.id = code;
        glyphs.push_back(g);
    }
    asset.AddGlyphInfo(glyphs.data(), glyphs.size());
}

// Copies the recorded IDs so that they can be compared as a whole. The comparison is by position,
// so it checks the order in which fallbacks were entered as well as which ones. The font a search
// starts from is not in the list unless a fallback leads back to it.
std::vector<int32_t> Visited()
{
    return {VisitedFontAssetIDs().begin(), VisitedFontAssetIDs().end()};
}
} // namespace

TEST(GlyphSearch, DepthFirstThroughSharedFallbacksAndCycles)
{
    SCV_FontAsset a, b, c;
    Holding(a, {'a'});
    Holding(b, {'b'});
    Holding(c, {'c'});
    a.fallbackFontAssets.push_back(&b);
    a.fallbackFontAssets.push_back(nullptr);   // skipped, not the end
    a.fallbackFontAssets.push_back(&c);
    b.fallbackFontAssets.push_back(&c);

    SCV_Glyph* glyph = nullptr;
    // A lacks 'c', so the walk enters B, and B's own fallback C answers before A's direct entry
    // for C is reached.
    EXPECT_EQ(SearchForGlyph(&a, 'c', glyph), &c);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->id, 'c');
    EXPECT_EQ(Visited(), (std::vector<int32_t>{b.GetInstanceID(), c.GetInstanceID()}));   // C through B

    // A failed search walks the whole graph. C is entered through B and then passed over as A's
    // third entry. The glyph from the search before must be reset to null.
    EXPECT_EQ(SearchForGlyph(&a, 'z', glyph), nullptr);
    EXPECT_EQ(glyph, nullptr);
    EXPECT_EQ(Visited(), (std::vector<int32_t>{b.GetInstanceID(), c.GetInstanceID()}));   // C once

    // A <-> B: A, B, then A once more as B's fallback.
    SCV_FontAsset x, y;
    Holding(x, {'x'});
    Holding(y, {'y'});
    x.fallbackFontAssets.push_back(&y);
    y.fallbackFontAssets.push_back(&x);
    // X is not recorded as the starting font, so Y can enter it once. X's fallback Y is by then
    // recorded, and the walk ends there.
    EXPECT_EQ(SearchForGlyph(&x, 'z', glyph), nullptr);
    EXPECT_EQ(Visited(), (std::vector<int32_t>{y.GetInstanceID(), x.GetInstanceID()}));

    // An asset without a face record holds nothing; the walk goes on past it.
    SCV_FontAsset bare;
    SCV_FontAsset d;
    Holding(d, {'d'});
    SCV_FontAsset root;
    Holding(root, {'r'});
    root.fallbackFontAssets.push_back(&bare);
    root.fallbackFontAssets.push_back(&d);
    EXPECT_EQ(SearchForGlyph(&root, 'd', glyph), &d);
    // The cast picks the overload, since a plain nullptr would fit both the single font and the
    // list.
    EXPECT_EQ(SearchForGlyph(static_cast<SCV_FontAsset*>(nullptr), 'd', glyph), nullptr);
}

TEST(GlyphSearch, TheGlobalListSkipsFallbacksTheSingleSearchEntered)
{
    SCV_FontAsset a, b, g1, g2;
    Holding(a, {'a'});
    Holding(b, {'q'});
    Holding(g1, {'g'});
    Holding(g2, {'h'});
    a.fallbackFontAssets.push_back(&b);
    g1.fallbackFontAssets.push_back(&b);   // b already entered
    dynamic_array<SCV_FontAsset*> global(kMemTempAlloc);
    global.push_back(&g1);
    global.push_back(&g2);

    SCV_Glyph* glyph = nullptr;
    // This search fails, but it leaves B recorded as visited, and the list search below carries on
    // from that record instead of clearing it.
    EXPECT_EQ(SearchForGlyph(&a, 'h', glyph), nullptr);
    // G1 is searched and lacks 'q'. Its fallback B holds it but was already entered, so the result
    // is null.
    EXPECT_EQ(SearchForGlyph(&global, 'q', glyph), nullptr);   // b is visited
    EXPECT_EQ(SearchForGlyph(&global, 'h', glyph), &g2);
    // A list member is searched even when visited.
    EXPECT_EQ(SearchForGlyph(&a, 'q', glyph), &b);
    dynamic_array<SCV_FontAsset*> justB(kMemTempAlloc);
    justB.push_back(&b);
    EXPECT_EQ(SearchForGlyph(&justB, 'q', glyph), &b);
    EXPECT_EQ(SearchForGlyph(static_cast<const dynamic_array<SCV_FontAsset*>*>(nullptr), 'q', glyph), nullptr);
}

TEST(SpriteSearch, FirstOfAKeyWinsAndFallbacksHideTheDefault)
{
    // Builds a sprite with its hash filled in by hand, widening the plain ASCII name to UTF-16 for
    // the hash function.
    auto sprite = [](const char* name, int32_t unicode) {
        SCV_Sprite s;
        s.name = name;
        s.unicode = unicode;
        s.hashCode = GetSimpleHashCode(std::u16string(name, name + std::strlen(name)));
        return s;
    };
    SCV_SpriteAsset main, fallback, defaults;
    main.spriteInfoList.push_back(sprite("one", 0x2600));
    main.spriteInfoList.push_back(sprite("two", 0x2600));
    main.spriteInfoList.push_back(sprite("one", 0x2601));
    defaults.spriteInfoList.push_back(sprite("star", 0x2605));
    int32_t index = 0;
    EXPECT_EQ(SCV_SpriteAsset::SearchForSpriteByUnicode(&main, 0x2600, true, index), &main);
    EXPECT_EQ(index, 0);
    // "one" stands at positions 0 and 2, and the lower index is the answer.
    EXPECT_EQ(SCV_SpriteAsset::SearchForSpriteByHashCode(&main, GetSimpleHashCode(u"one"), true, index), &main);
    EXPECT_EQ(index, 0);

    SCV_Settings settings;
    settings.defaultSpriteAsset = &defaults;
    SCV_Settings::SetInstance(&settings);
    // Without fallbacks the default is searched; with fallbacks lacking it, not.
    EXPECT_EQ(SCV_SpriteAsset::SearchForSpriteByUnicode(&main, 0x2605, true, index), &defaults);
    // With the fallback flag off, the default sprite asset is not asked either.
    EXPECT_EQ(SCV_SpriteAsset::SearchForSpriteByUnicode(&main, 0x2605, false, index), nullptr);
    main.fallbackSpriteAssets.push_back(&fallback);
    // The fallback is still empty, yet having it in the list is enough to keep the default from
    // being searched. A miss sets the index to -1.
    EXPECT_EQ(SCV_SpriteAsset::SearchForSpriteByUnicode(&main, 0x2605, true, index), nullptr);
    EXPECT_EQ(index, -1);
    fallback.spriteInfoList.push_back(sprite("star", 0x2605));
    // The fallback has already been searched while empty, so its tables are refreshed after the
    // sprite is added.
    fallback.UpdateLookupTables();
    EXPECT_EQ(SCV_SpriteAsset::SearchForSpriteByUnicode(&main, 0x2605, true, index), &fallback);
    // The settings object is a local, so the instance is cleared before it goes out of scope.
    SCV_Settings::SetInstance(nullptr);
}

TEST(StyleSheet, FirstStyleOfAHashWinsAndNoSheetGivesNull)
{
    EXPECT_EQ(SCV_StyleSheet::GetStyle(GetSimpleHashCode(u"H1")), nullptr);
    SCV_Style first, second;
    first.m_Name = "H1";
    first.m_OpeningDefinition = u"<size=2em><b>";
    first.m_ClosingDefinition = u"</b></size>";
    second.m_Name = "H1";
    SCV_StyleSheet sheet;
    sheet.m_StyleList.push_back(&first);
    sheet.m_StyleList.push_back(&second);
    SCV_StyleSheet::SetInstance(&sheet);
    // The test sets names but no hashes, so the sheet has to derive each key from m_Name. The
    // second "H1" does not replace the first.
    EXPECT_EQ(SCV_StyleSheet::GetStyle(GetSimpleHashCode(u"H1")), &first);
    // One entry per character with no terminator: ten for <size=2em> and three for <b>.
    EXPECT_EQ(first.m_OpeningTagArray.size(), 13u);
    EXPECT_EQ(first.m_OpeningTagArray[0], '<');
    SCV_StyleSheet::SetInstance(nullptr);
}

// Moving a style's key onto a hash that another style holds is refused and
// both stay where they were; a free hash takes the style from the old key.
TEST(StyleSheet, AKeyMovedOntoATakenHashKeepsBothStyles)
{
    SCV_Style title, body;
    title.m_Name = "Title";
    body.m_Name = "Body";
    SCV_StyleSheet sheet;
    sheet.m_StyleList.push_back(&title);
    sheet.m_StyleList.push_back(&body);
    SCV_StyleSheet::SetInstance(&sheet);
    const int32_t titleHash = GetSimpleHashCode(u"Title"), bodyHash = GetSimpleHashCode(u"Body");
    // No GetStyle has run yet in this test, so the dictionary must already be filled when the
    // update looks for the taken hash.
    EXPECT_FALSE(sheet.UpdateStyleDictionaryKey(titleHash, bodyHash));
    EXPECT_EQ(SCV_StyleSheet::GetStyle(titleHash), &title);
    EXPECT_EQ(SCV_StyleSheet::GetStyle(bodyHash), &body);
    EXPECT_TRUE(sheet.UpdateStyleDictionaryKey(titleHash, 77));
    EXPECT_EQ(SCV_StyleSheet::GetStyle(titleHash), nullptr);
    EXPECT_EQ(SCV_StyleSheet::GetStyle(77), &title);
    EXPECT_TRUE(sheet.UpdateStyleDictionaryKey(12345, 54321)) << "an absent key moves nothing";
    SCV_StyleSheet::SetInstance(nullptr);
}
