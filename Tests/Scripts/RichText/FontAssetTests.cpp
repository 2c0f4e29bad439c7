// Font assets: the white-space glyphs ReadFontDefinition adds, derived face
// values, kerning keys and adjustments, the duplicate-pair warning, and the
// presence tests with and without fallbacks.
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/TextUtilities.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Scrivo;

namespace
{
FaceInfo Face()
{
    FaceInfo face;
    face.pointSize = 48;
    face.ascender = 40;
    face.descender = -10;
    return face;
}

SCV_Glyph Glyph(int32_t id, float width, float advance, float yOffset = 30)
{
    SCV_Glyph g;
    g.id = id;
    g.width = width;
    g.height = 30;
    g.xAdvance = advance;
    g.yOffset = yOffset;
    return g;
}

void Fill(SCV_FontAsset& asset, std::initializer_list<SCV_Glyph> glyphs)
{
    asset.AddFaceInfo(Face());
    asset.AddKerningInfo(KerningTable());
    asset.AddGlyphInfo(glyphs.begin(), glyphs.size());
}
} // namespace

TEST(FontAsset, WhiteSpaceGlyphsAreAddedAsTheLayoutNeedsThem)
{
    SCV_FontAsset asset;
    asset.name = "Test SDF";
    Fill(asset, {Glyph('H', 20, 24, 28), Glyph('A', 20, 22)});
    EXPECT_FALSE(asset.HasCharacter('A'));   // never read yet
    asset.ReadFontDefinition();
    EXPECT_TRUE(asset.HasCharacter('A'));

    const SCV_Glyph* space = asset.FindGlyph(32);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 40.0f / 5);   // ascender / 5
    EXPECT_EQ(space->xAdvance, 48.0f / 4);   // pointSize / 4
    EXPECT_EQ(space->height, 50.0f);
    EXPECT_EQ(space->yOffset, 40.0f);
    for (int32_t code : {160, 8203, 8288, 10, 13, 9})
        EXPECT_NE(asset.FindGlyph(code), nullptr) << code;
    EXPECT_EQ(asset.FindGlyph(160)->id, 32);   // a clone keeps the space's code
    EXPECT_EQ(asset.FindGlyph(8203)->xAdvance, 0.0f);
    EXPECT_EQ(asset.FindGlyph(8203)->width, 0.0f);
    EXPECT_EQ(asset.FindGlyph(13), asset.FindGlyph(10));   // both absent: one glyph
    EXPECT_EQ(asset.FindGlyph(10)->width, 10.0f);
    const FaceInfo& face = *asset.fontInfo();
    EXPECT_EQ(face.tabWidth, asset.FindGlyph(9)->xAdvance);
    EXPECT_EQ(face.capHeight, 28.0f);   // from 'H'
    EXPECT_EQ(face.strikethroughOffset, 28.0f / 2.5f);
    EXPECT_EQ(face.scale, 1.0f);
    EXPECT_EQ(face.characterCount, 2);
    EXPECT_EQ(asset.hashCode, GetSimpleHashCode(u"Test SDF"));
    // AddGlyphInfo keeps the given order in the character set and sorts the list.
    EXPECT_EQ(asset.m_characterSet[0], 'H');
    EXPECT_EQ(asset.glyphInfoList()[0]->id, 'A');
}

TEST(FontAsset, SpaceFromTheAtlasTabAndCarriageReturn)
{
    // An atlas space gets its width reset to its advance; CR from the atlas stays apart from LF.
    SCV_FontAsset asset;
    Fill(asset, {Glyph(32, 10, 12), Glyph(13, 0, 0)});
    asset.ReadFontDefinition();
    EXPECT_EQ(asset.FindGlyph(32)->width, 12.0f);
    EXPECT_EQ(asset.FindGlyph(9)->width, 120.0f);
    EXPECT_NE(asset.FindGlyph(13), asset.FindGlyph(10));

    // A made space of width 10 (ascender 50 / 5) and advance 12 (48 / 4), tab size 10:
    // tab width 10 * 10 + 2 * 9 = 118, advance 120.
    SCV_FontAsset made;
    FaceInfo face = Face();
    face.ascender = 50;
    made.AddFaceInfo(face);
    made.AddKerningInfo(KerningTable());
    made.ReadFontDefinition();
    const SCV_Glyph* tab = made.FindGlyph(9);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->width, 118.0f);
    EXPECT_EQ(tab->xAdvance, 120.0f);
    EXPECT_EQ(made.fontInfo()->tabWidth, 120.0f);
}

TEST(FontAsset, KerningKeysAdjustmentsAndTheDuplicateWarning)
{
    EXPECT_EQ(KerningPairKey(65, 86).key, 5636161);
    EXPECT_EQ(KerningPairKey(1, 0x10000).key, 1);   // the second code overflows out

    SCV_FontAsset asset;
    Fill(asset, {Glyph('A', 20, 22), Glyph('V', 20, 22)});
    KerningTable table;
    EXPECT_EQ(table.AddKerningPair(65, 86, -1.5f), 0);
    EXPECT_EQ(table.AddKerningPair(65, 86, -3.0f), -1);   // the table refuses a repeat
    EXPECT_EQ(table.AddKerningPair(86, 65, 0.0f), 0);
    table.kerningPairs.push_back(KerningPair(65, 86, -9.0f));   // a stored repeat
    table.kerningPairs[1].m_FirstGlyphAdjustments.xAdvance = 2.0f;
    asset.AddKerningInfo(table);

    LogCapture log;
    asset.ReadFontDefinition();
    const auto* kerning = asset.kerningDictionary();
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(kerning->size(), 2u);
    const KerningPair* av = kerning->find(5636161)->second;
    EXPECT_EQ(av->m_FirstGlyphAdjustments.xAdvance, -1.5f);   // legacy value moved in; first pair kept
    const KerningPair* va = kerning->find(KerningPairKey(86, 65).key)->second;
    EXPECT_EQ(va->m_FirstGlyphAdjustments.xAdvance, 2.0f);   // xOffset 0 leaves it alone
    const std::string text = log.Text();
    EXPECT_NE(text.find("[65]"), std::string::npos) << text;
    EXPECT_NE(text.find("[86]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Kerning"), text.rfind("Kerning")) << "one warning: " << text;

    SCV_Settings quiet;
    quiet.warningsDisabled = true;
    SCV_Settings::SetInstance(&quiet);
    LogCapture silent;
    asset.ReadFontDefinition();
    SCV_Settings::SetInstance(nullptr);
    EXPECT_EQ(silent.Text().find("Kerning"), std::string::npos);
}

TEST(FontAsset, PresenceTestsThroughFallbacksEndOnCycles)
{
    SCV_FontAsset a, b, c;
    Fill(a, {Glyph('A', 1, 1)});
    Fill(b, {Glyph('B', 1, 1)});
    Fill(c, {Glyph('C', 1, 1)});
    a.fallbackFontAssets.push_back(&b);
    b.fallbackFontAssets.push_back(&a);   // a cycle lacking 'Z'
    b.fallbackFontAssets.push_back(&c);
    EXPECT_TRUE(a.HasCharacter('C', true));
    EXPECT_FALSE(a.HasCharacter('C', false));
    EXPECT_FALSE(a.HasCharacter('Z', true));

    // A null entry ends the local list; the settings' default font is still asked.
    SCV_FontAsset d, e;
    Fill(d, {Glyph('D', 1, 1)});
    Fill(e, {Glyph('E', 1, 1)});
    d.fallbackFontAssets.push_back(nullptr);
    d.fallbackFontAssets.push_back(&c);
    EXPECT_FALSE(d.HasCharacter('C', true));
    SCV_Settings settings;
    settings.defaultFontAsset = &e;
    SCV_Settings::SetInstance(&settings);
    EXPECT_TRUE(d.HasCharacter('E', true));
    SCV_Settings::SetInstance(nullptr);

    // No face record: no dictionary, every answer false.
    SCV_FontAsset bare;
    EXPECT_EQ(bare.characterDictionary(), nullptr);
    EXPECT_FALSE(bare.HasCharacter(32, true));
    const char16_t empty[] = {0};
    EXPECT_FALSE(bare.HasCharacters(empty, 0));
    EXPECT_TRUE(a.HasCharacters(empty, 0));
}

TEST(FontAsset, NewGlyphOrKerningListsDropTheOldLookups)
{
    // The lookups point into the records they were built from; replacing the
    // records must not leave them pointing at freed ones.
    SCV_FontAsset asset;
    Fill(asset, {Glyph('A', 1, 1)});
    KerningTable table;
    table.AddKerningPair(65, 86, -1.0f);
    asset.AddKerningInfo(table);
    asset.ReadFontDefinition();
    EXPECT_TRUE(asset.HasCharacter('A'));
    ASSERT_NE(asset.kerningDictionary(), nullptr);

    const SCV_Glyph replacement[] = {Glyph('B', 1, 1)};
    asset.AddGlyphInfo(replacement, 1);
    EXPECT_FALSE(asset.HasCharacter('A'));
    EXPECT_EQ(asset.FindGlyph('B'), nullptr);   // unread until the next read
    for (int i = 0; i < 64; ++i)
        table.AddKerningPair(100 + i, 200, 1.0f);
    asset.AddKerningInfo(table);
    EXPECT_EQ(asset.kerningDictionary(), nullptr);
    ASSERT_NE(asset.characterDictionary(), nullptr);
    EXPECT_EQ(asset.FindGlyph('B')->id, 'B');
    EXPECT_EQ(asset.kerningDictionary()->size(), 65u);
}

TEST(FontAsset, PairLookupAnswersAsAScanOfTheTable)
{
    // The filter in front of the dictionary must never hide a pair: every
    // code pair of a grid gets the first stored pair of its key, or none.
    SCV_FontAsset asset;
    Fill(asset, {Glyph('A', 1, 1)});
    EXPECT_EQ(asset.FindKerningPair(65, 86), nullptr);   // never read
    KerningTable table;
    uint32_t seed = 12345;
    for (int i = 0; i < 600; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t first = (seed >> 8) % 300, second = (seed >> 20) % 300;
        table.kerningPairs.push_back(KerningPair(first, second, float(i + 1)));
    }
    table.kerningPairs.push_back(KerningPair(65 + (86u << 16), 0, 7.0f));   // the key of (65, 86) too
    table.kerningPairs.push_back(KerningPair(65, 86, 5.0f));
    asset.AddKerningInfo(table);
    SCV_Settings quiet;
    quiet.warningsDisabled = true;
    SCV_Settings::SetInstance(&quiet);
    asset.ReadFontDefinition();
    SCV_Settings::SetInstance(nullptr);

    const dynamic_array<KerningPair>& stored = asset.kerningInfo()->kerningPairs;
    auto scan = [&](uint32_t first, uint32_t second) -> const KerningPair* {
        const int32_t key = KerningPairKey(first, second).key;
        for (const KerningPair& pair : stored)
            if (KerningPairKey(pair.m_FirstGlyph, pair.m_SecondGlyph).key == key)
                return &pair;
        return nullptr;
    };
    size_t hits = 0;
    for (uint32_t first = 0; first < 320; ++first)
        for (uint32_t second = 0; second < 320; ++second)
        {
            const KerningPair* expected = scan(first, second);
            ASSERT_EQ(asset.FindKerningPair(first, second), expected) << first << "," << second;
            hits += expected != nullptr;
        }
    EXPECT_GT(hits, 500u);
    ASSERT_NE(asset.FindKerningPair(65, 86), nullptr);
    EXPECT_EQ(asset.FindKerningPair(65, 86)->m_FirstGlyphAdjustments.xAdvance, 7.0f);
    EXPECT_EQ(asset.FindKerningPair(65 + (86u << 16), 0), asset.FindKerningPair(65, 86));

    asset.AddKerningInfo(KerningTable());
    EXPECT_EQ(asset.FindKerningPair(stored[0].m_FirstGlyph, stored[0].m_SecondGlyph), nullptr);   // dropped with the list
    asset.ReadFontDefinition();
    EXPECT_EQ(asset.FindKerningPair(65, 86), nullptr);   // an empty table
}
