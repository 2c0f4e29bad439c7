// Sizing a parsed text on the canvas component: records per character, the
// material each draws with and its count (16383 at most per material), the
// fallback chain down to a space with one warning, and buffers that grow and
// shrink by their rules.
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Scripting.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/Text/SubMeshUI.h"
#include "Scripts/RichText/Text/TextMeshGenerator.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// The tests size a text through Size and read the outcome from the component's state, so most need
// no frame to run. The font and sheet makers hold exactly the codes a test names, which decides
// where the search for a glyph or sprite stops.
struct ArraySizes : ComponentTest
{
    static SCV_TextState& State(ScrivaneUGUIScript* t) { return *TextStateOf(&t->base); }
    // Converts and sizes the content now, as the next rebuild would.
    static int32_t Size(ScrivaneUGUIScript* t, const std::u16string& content)
    {
        TextSetText(&t->base, dravik_string_new_utf16(content.data(), content.size()));
        EXPECT_TRUE(TextParseInputText(&t->base));
        // This counts records and not drawn characters: white space, zero-width spaces and sprites
        // are included, while tags are not.
        return State(t).m_totalCharacterCount;
    }
    // Gives the native material behind the managed object, because the material references of the
    // text state hold native pointers to compare with.
    static Material* OwnMaterial(ScrivaneUGUIScript* t) { return dynamic_pptr_cast<Material>(t->base.m_sharedMaterial->m_CachedPtr); }

    // A font holding only the given code, drawn with its own material.
    SCV_FontAsset* OneGlyphFont(int32_t code) { return FontWith("Fallback face", {code}); }
    // A font holding the given codes, drawn with a material of the name.
    SCV_FontAsset* FontWith(const char* material, std::initializer_list<int32_t> codes)
    {
        auto* font = new SCV_FontAsset();
        FaceInfo face;
        face.pointSize = 10;
        face.scale = 1;
        face.lineHeight = 12;
        face.ascender = 8;
        face.descender = -2;
        font->AddFaceInfo(face);
        font->AddKerningInfo(KerningTable());
        std::vector<SCV_Glyph> glyphs;
        // Metrics are the same for each glyph and only the code differs, so a test can tell two
        // fonts apart by pointer but not by size.
        for (int32_t code : codes)
        {
            SCV_Glyph& g = glyphs.emplace_back();
            g.id = code;
            g.width = 8;
            g.height = 10;
            g.xAdvance = 10;
            g.scale = 1;
        }
        font->AddGlyphInfo(glyphs.data(), int32_t(glyphs.size()));
        // Builds the lookups from the face, kerning and glyph data, so it has to follow all three.
        // A glyph added later would not be found.
        font->ReadFontDefinition();
        // Each font gets a new material, so a record's material also shows which font it was taken
        // from.
        font->material = NewPlainMaterial(material);
        return font;
    }
    // A sprite sheet with one sprite per code, kept for the run: the
    // process-wide asset registry remembers it.
    SCV_SpriteAsset* NewSheet(const char* name, std::initializer_list<int32_t> codes)
    {
        auto* sheet = new SCV_SpriteAsset();
        sheet->material = NewPlainMaterial(name);
        // A sprite's index is the place of its code in the list, and the tests rely on that order
        // for the expected spriteIndex.
        for (int32_t code : codes)
        {
            SCV_Sprite& sprite = sheet->spriteInfoList.emplace_back();
            sprite.width = sprite.height = sprite.xAdvance = 10;
            sprite.scale = 1;
            sprite.unicode = code;
        }
        // The lookup by code is built from the list, so it comes after the last sprite. Records
        // point into the list as well, and adding sprites later could move what they point to.
        sheet->UpdateLookupTables();
        return sheet;
    }
};

TEST_F(ArraySizes, EmptyTextGivesNoRecordsAndTheComponentsOwnMaterial)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    EXPECT_EQ(Size(t, u""), 0);
    // Entry 0 belongs to the component's own material even when there is nothing to draw, so an
    // empty text has one material and not zero.
    EXPECT_EQ(State(t).textInfo.materialCount, 1);
    EXPECT_EQ(State(t).materialReferences[0].material, OwnMaterial(t));
}

TEST_F(ArraySizes, TwentyThousandCharactersPutTheRestPast16383OnACopyOfTheMaterial)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    // The first material takes 16383 characters, which at four vertices each are 65532 vertices,
    // and 20000 - 16383 = 3617 are left for the second.
    EXPECT_EQ(Size(t, std::u16string(20000, u'a')), 20000);
    const SCV_TextState& s = State(t);
    ASSERT_EQ(s.textInfo.materialCount, 2);
    EXPECT_EQ(s.materialReferences[0].referenceCount, 16383);
    EXPECT_EQ(s.materialReferences[1].referenceCount, 3617);
    ASSERT_NE(s.materialReferences[1].material, nullptr);
    // The sizing made this copy, not one of the helpers here, so its ID is added to ownedMaterials
    // by hand.
    ownedMaterials.push_back(s.materialReferences[1].material->GetInstanceID());
    EXPECT_NE(s.materialReferences[1].material, OwnMaterial(t));
    // Records count from 0, so 16382 is the last one on the first material and 16383 the first on
    // the copy.
    EXPECT_EQ(s.textInfo.characterInfo[16382].materialReferenceIndex, 0);
    EXPECT_EQ(s.textInfo.characterInfo[16383].materialReferenceIndex, 1);
    EXPECT_GE(s.textInfo.meshInfo[1].vertices.size(), 3617u * 4u);
    // One sub-object draws the copy.
    auto* const* subs = dravik_array_data<SubMeshUIScript*>(t->m_subTextObjects);
    // Slots follow the material index. Slot 1 draws the copy and slot 2 must be empty; the length
    // check makes reading slot 2 valid.
    ASSERT_GE(dravik_array_length(t->m_subTextObjects), 3u);
    EXPECT_NE(subs[1], nullptr);
    EXPECT_EQ(subs[2], nullptr);
    EXPECT_EQ(subs[1]->m_sharedMaterial->m_CachedPtr, s.materialReferences[1].material);
}

TEST_F(ArraySizes, WhiteSpaceAndZeroWidthSpacesGetRecordsButCountForNoMaterial)
{
    struct Case
    {
        const char16_t* content;
        int32_t records, counted;
    };
    // In the second text the records are a, zero-width space, b, tab, c, wide space and line feed,
    // seven in all. Just a, b and c are drawn and counted.
    const Case cases[] = {{u"a b", 3, 2}, {u"a\u200Bb\tc\u3000\n", 7, 3}, {u"   ", 3, 0}};
    ScrivaneUGUIScript* t = NewComponent(u"");
    LogCapture log;   // the test font has no U+3000: it becomes a space
    // One component sizes all three texts, so the counts must start afresh each time: the last
    // case has to fall from 3 to 0.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Size(t, c.content), c.records);
        EXPECT_EQ(State(t).materialReferences[0].referenceCount, c.counted);
    }
}

TEST_F(ArraySizes, CodeFoundNowhereBecomesTheMissingGlyphOrElseASpaceWithOneWarning)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    {
        LogCapture log;
        EXPECT_EQ(Size(t, u"a\u4E94b"), 3);
        const std::string text = log.Text();
        // The message comes in two halves around the code in decimal: 0x4E94 is 20116.
        const std::string warning = std::string(kMissingCharacterWarning[0]) + "20116" + kMissingCharacterWarning[1];
        EXPECT_NE(text.find(warning), std::string::npos) << text;
        // The first and the last place of the text are the same, so it was logged exactly once.
        EXPECT_EQ(text.find(kMissingCharacterWarning[0]), text.rfind(kMissingCharacterWarning[0])) << "one warning";
        EXPECT_EQ(State(t).textInfo.characterInfo[1].character, u' ');
        // The replacement is written to the code point buffer as well as to the record, so the two
        // still agree for whoever reads the buffer later.
        EXPECT_EQ(State(t).input.m_codePointBuffer[1], ' ');
    }
    settings.missingGlyphCharacter = '#';
    // The first capture ended with its block, so this one sees the second sizing alone. With a
    // missing glyph set, the replacement is made without a warning.
    LogCapture quiet;
    Size(t, u"a\u4E94b");
    EXPECT_EQ(State(t).textInfo.characterInfo[1].character, u'#');
    EXPECT_EQ(quiet.Text().find(kMissingCharacterWarning[0]), std::string::npos);
}

TEST_F(ArraySizes, GlyphFromAGlobalFallbackGetsAFallbackReferenceFromTheTextsMaterial)
{
    SCV_FontAsset* fallback = OneGlyphFont(0x3A9);
    dynamic_array<SCV_FontAsset*> fallbacks(kMemRichText);
    fallbacks.push_back(fallback);
    // The settings keep a pointer to this local array, so the pointer has to be cleared before the
    // test returns.
    settings.fallbackFontAssets = &fallbacks;
    ScrivaneUGUIScript* t = NewComponent(u"");
    EXPECT_EQ(Size(t, u"a\u03A9b"), 3);
    const SCV_TextState& s = State(t);
    ASSERT_EQ(s.textInfo.materialCount, 2);
    const SCV_CharacterInfo& omega = s.textInfo.characterInfo[1];
    EXPECT_EQ(omega.fontAsset, fallback);
    EXPECT_EQ(omega.materialReferenceIndex, 1);
    EXPECT_EQ(omega.material, fallback->material);
    // The record carries the fallback font's own material, while the reference entry also notes
    // which material of the text it was derived from.
    EXPECT_TRUE(s.materialReferences[1].isFallbackMaterial);
    EXPECT_EQ(s.materialReferences[1].fallbackMaterial, OwnMaterial(t));
    EXPECT_EQ(s.textInfo.characterInfo[2].materialReferenceIndex, 0) << "the text's own font and material come back";
    // Cleared before the font is deleted, so the settings do not lead to a dead font.
    settings.fallbackFontAssets = nullptr;
    delete fallback;
}

// A code point the fonts lack is looked up in the component's sprite asset
// first, then in the settings' default one; found, it becomes a sprite record
// drawn with its sheet's material.
TEST_F(ArraySizes, ACodeFoundInASpriteAssetBecomesASpriteOfTheComponentsOrElseTheDefaultAsset)
{
    // 0x263A is in both sheets, at index 1 here and index 0 in the default one, so the record's
    // asset and index show which was asked first.
    SCV_SpriteAsset* own = NewSheet("Own sheet", {0x2605, 0x263A});
    SCV_SpriteAsset* fallback = NewSheet("Default sheet", {0x263A, 0x2601});
    settings.defaultSpriteAsset = fallback;
    ScrivaneUGUIScript* t = NewComponent(u"");
    GiveSpriteSheet(t, own);
    // A fatal assertion in a helper ends the helper alone, so the test has to check for it and
    // stop by itself.
    if (HasFatalFailure())
        return;

    LogCapture log;
    // Glyphs in the slots first: a sprite record must not keep them.
    EXPECT_EQ(Size(t, u"abcab"), 5);
    EXPECT_EQ(Size(t, u"a\u263A\u2601\u2605b"), 5);
    const SCV_TextState& s = State(t);
    struct Case
    {
        int record;
        SCV_SpriteAsset* asset;
        int32_t spriteIndex;
    };
    // Record 1 is 0x263A and comes from the component's sheet at index 1. Record 2 is 0x2601,
    // which only the default sheet has, at index 1. Record 3 is 0x2605, index 0 of the component's
    // sheet.
    const Case cases[] = {{1, own, 1}, {2, fallback, 1}, {3, own, 0}};
    for (const Case& c : cases)
    {
        const SCV_CharacterInfo& record = s.textInfo.characterInfo[c.record];
        EXPECT_EQ(record.elementType, kTextElementTypeSprite) << c.record;
        EXPECT_EQ(record.spriteAsset, c.asset) << c.record;
        EXPECT_EQ(record.spriteIndex, c.spriteIndex) << c.record;
        // The element must be the very entry in the sheet's list. A glyph left from the text sized
        // before would show here.
        EXPECT_EQ(record.textElement, &c.asset->spriteInfoList[size_t(c.spriteIndex)]) << c.record;
        EXPECT_EQ(s.materialReferences[record.materialReferenceIndex].material, c.asset->material) << c.record;
    }
    EXPECT_EQ(s.textInfo.spriteCount, 3);
    EXPECT_EQ(s.textInfo.characterInfo[4].elementType, 0) << "b stays a character";
    EXPECT_EQ(log.Text().find(kMissingCharacterWarning[0]), std::string::npos) << log.Text();
    settings.defaultSpriteAsset = nullptr;
}

// A code the face of the current weight lacks and a sprite sheet holds
// becomes a sprite, and the codes after it are sized as they would be after
// a glyph there: in the text's font, or the face of their own weight. Each
// text against the same text with 'x' (a glyph of every face) in the
// sprite's place, on the plain path and without it.
TEST_F(ArraySizes, ASpriteInAWeightedFaceLeavesTheNextCodesTheirOwnFace)
{
    // The faces stay for the run, as the component's font must.
    SCV_FontAsset* font = FontWith("Text face", {'a', 'b', 'x'});
    SCV_FontAsset* bold = FontWith("Bold face", {'a', 'b', 'x'});
    SCV_FontAsset* regular = FontWith("Regular face", {'a', 'b', 'x'});
    // Slot 7 is the face that text in b tags takes, and slot 4, set for each case below, that of
    // the text's normal weight. No face holds 0x263A, so the search goes on to the sheet.
    font->fontWeights[7].regularTypeface = bold;
    SCV_SpriteAsset* sheet = NewSheet("Sheet", {0x263A});
    ScrivaneUGUIScript* t = NewComponent(u"", font);
    GiveSpriteSheet(t, sheet);
    if (HasFatalFailure())
        return;
    struct Case
    {
        const char16_t* content;
        int32_t sprite;   // its record
        bool regularFace; // the text's weight has a face of its own
    };
    const Case cases[] = {
        {u"<b>a\u263A</b>b", 1, false},
        {u"<b>a\u263Ab</b>a", 1, false},
        {u"<b>\u263A\u263Ab</b>b", 0, false},
        {u"a\u263Ab<b>a</b>", 1, true},
        {u"\u263A<b>b</b>a", 0, true},
    };
    // Values are copied out because both texts are sized on the same component, and the second
    // sizing overwrites the records of the first.
    struct Sized
    {
        const SCV_FontAsset* font;
        const void* element;
        bool alternate;
        const Material* material;
        char16_t character;
        int32_t type;
    };
    auto sized = [&](const std::u16string& content) {
        std::vector<Sized> out;
        const int32_t n = Size(t, content);
        const SCV_TextState& s = State(t);
        for (int32_t i = 0; i < n; ++i)
        {
            const SCV_CharacterInfo& r = s.textInfo.characterInfo[i];
            // The material is looked up and stored as a pointer. The sheet adds a reference of its
            // own, so the index of the same material may differ between the two texts.
            out.push_back({r.fontAsset, r.textElement, r.isUsingAlternateTypeface,
                           s.materialReferences[r.materialReferenceIndex].material, r.character, r.elementType});
        }
        return out;
    };
    // The switch outlives this test, so its value is kept here and put back at the end.
    const bool plain = PlainTextPathEnabled();
    LogCapture log;
    for (const Case& c : cases)
    {
        font->fontWeights[4].regularTypeface = c.regularFace ? regular : nullptr;
        std::u16string glyphs = c.content;
        // One character replaces one, so the records line up: the first case becomes a, x, b
        // against a, sprite, b.
        std::replace(glyphs.begin(), glyphs.end(), u'\u263A', u'x');
        for (bool plainPath : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << (plainPath ? ", plain path" : ", full path only"));
            SetPlainTextPathEnabled(plainPath);
            const std::vector<Sized> reference = sized(glyphs);
            const std::vector<Sized> withSprite = sized(c.content);
            ASSERT_EQ(reference.size(), withSprite.size());
            // Makes sure a sprite really came out; otherwise the comparison below would say
            // nothing about the codes after one.
            EXPECT_EQ(withSprite[size_t(c.sprite)].type, kTextElementTypeSprite);
            for (size_t i = 0; i < reference.size(); ++i)
            {
                // Skipped by type and not by the case's index, because the third text has two
                // sprites, at records 0 and 1.
                if (withSprite[i].type == kTextElementTypeSprite)
                    continue;
                EXPECT_EQ(withSprite[i].font, reference[i].font) << "record " << i;
                EXPECT_EQ(withSprite[i].element, reference[i].element) << "record " << i;
                EXPECT_EQ(withSprite[i].alternate, reference[i].alternate) << "record " << i;
                EXPECT_EQ(withSprite[i].material, reference[i].material) << "record " << i;
                EXPECT_EQ(withSprite[i].character, reference[i].character) << "record " << i;
            }
        }
    }
    SetPlainTextPathEnabled(plain);
    font->fontWeights[4].regularTypeface = nullptr;
    font->fontWeights[7].regularTypeface = nullptr;
    EXPECT_EQ(log.Text().find(kMissingCharacterWarning[0]), std::string::npos) << log.Text();
}

TEST_F(ArraySizes, PreferredSizeQueryFlagsParsingAndLeavesTheMeshesAlone)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Size(t, u"abc");
    // A reference to the live state, so the checks at the end see the values after the second
    // sizing, while the two numbers below are copies from before it.
    const SCV_TextState& s = State(t);
    const int32_t materials = s.textInfo.materialCount;
    const size_t vertices = s.textInfo.meshInfo[0].vertices.size();
    // The query's own pass: another text converted, then sized with the measuring flag up.
    const std::u16string other(600, u'x');
    // Writes the code points straight into the buffer without TextSetText, so the flags a query
    // would find have to be set by hand in the next lines.
    State(t).input.StringToCharArray(other.data(), static_cast<int32_t>(other.size()));
    t->base.m_isInputParsingRequired = false;
    t->base.m_isCalculatingPreferredValues = true;
    TextSetArraySizes(&t->base);
    EXPECT_EQ(s.m_totalCharacterCount, 600);
    // The measuring flag is used up by the pass, and parsing is flagged in its place. Without that
    // the next rebuild would trust a sizing that never touched the meshes, which for 600
    // characters need 2400 vertices.
    EXPECT_TRUE(t->base.m_isInputParsingRequired);
    EXPECT_FALSE(t->base.m_isCalculatingPreferredValues);
    EXPECT_EQ(s.textInfo.meshInfo[0].vertices.size(), vertices);
    EXPECT_EQ(s.textInfo.materialCount, materials);
}

TEST_F(ArraySizes, AQueryAfterANewTextLeavesParsingFlaggedUntilTheNextRebuildSizesIt)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Size(t, u"abc");
    const size_t vertices = State(t).textInfo.meshInfo[0].vertices.size();
    const std::u16string other(600, u'x');
    TextSetText(&t->base, dravik_string_new_utf16(other.data(), other.size()));
    // The query runs while the new text still waits for its rebuild. It has to measure that text,
    // yet leave both the flag and the buffers made for abc as they are.
    TextGetPreferredValues(&t->base);
    EXPECT_TRUE(t->base.m_isInputParsingRequired);
    EXPECT_EQ(State(t).textInfo.meshInfo[0].vertices.size(), vertices);
    // The rebuild sizes the text for real: the flag goes down and the buffer holds at least 600 *
    // 4 = 2400 vertices.
    Settle();
    EXPECT_FALSE(t->base.m_isInputParsingRequired);
    EXPECT_GE(State(t).textInfo.meshInfo[0].vertices.size(), 600u * 4);
}

TEST_F(ArraySizes, GoingFrom3000To10CharactersShrinksRecordsAndBuffersTo256)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Size(t, std::u16string(3000, u'a'));
    const SCV_TextState& s = State(t);
    // Growth may go past what is needed, so these are lower bounds; the sizes after shrinking are
    // exact.
    EXPECT_GE(s.textInfo.characterInfo.size(), 3000u);
    EXPECT_GE(s.textInfo.meshInfo[0].vertices.size(), 3000u * 4u);
    Size(t, std::u16string(10, u'a'));
    // Ten characters would need 10 records and 40 vertices, but shrinking stops at 256 records and
    // 256 * 4 = 1024 vertices.
    EXPECT_EQ(s.textInfo.characterInfo.size(), 256u);
    EXPECT_EQ(s.textInfo.meshInfo[0].vertices.size(), 256u * 4u);
}
} // namespace
