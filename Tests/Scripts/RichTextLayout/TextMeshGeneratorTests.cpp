// The character pass on the canvas component and the test font (advance 10
// at size 10, 'i' 5; glyph boxes 8 by 10 offset (1, 8); tab width 10): pens,
// hidden leading characters, tabs, small caps, soft hyphens, kerning, script
// styles, style padding, paragraph spacing, the top-left anchor and the
// uploaded quads.
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Runtime/Scripting/Scripting.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <algorithm>
#include <iterator>
#include <string>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
struct TextLayout : ComponentTest
{
    static SCV_TextInfo& Info(ScrivaneUGUIScript* t) { return TextStateOf(&t->base)->textInfo; }
    // Lays the content out now in a 200 by 50 rectangle, top-left aligned.
    static void Show(ScrivaneUGUIScript* t, const std::u16string& content)
    {
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 50.0f});
        TextComputeMarginSize(&t->base);
        t->base.m_textAlignment = 257;
        TextSetText(&t->base, dravik_string_new_utf16(content.data(), content.size()));
        Settle();
    }
    static RectScript Rect(ScrivaneUGUIScript* t) { return UIScripts::RectTransformRect(TextRectTransform(&t->base)); }

    // A distance-field material: a shader with the gradient scale and the first scale ratio.
    Material* NewDistanceFieldMaterial(float gradientScale, float scaleRatioA)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ownedMaterials.push_back(shader->GetInstanceID());
        Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Distance Field";
        for (const char* name : {UI::kGradientScale, UI::kScaleRatioA})
        {
            Lumaq::SerializedProperty p;
            p.m_Name = name;
            p.m_Type = 2;
            parsed.m_PropInfo.m_Props.push_back(p);
        }
        BuildTwoStageTestShader(*shader);
        Material* material = NewPlainMaterial("Distance Field");
        material->SetShader(shader);
        material->SetFloat(Lumaq::FastPropertyName(UI::kGradientScale), gradientScale);
        material->SetFloat(Lumaq::FastPropertyName(UI::kScaleRatioA), scaleRatioA);
        return material;
    }
};

TEST_F(TextLayout, OneLineStartsAtTheTopLeftCornerAndAdvancesByTheGlyphs)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"ab ic");
    const SCV_TextInfo& info = Info(t);
    const RectScript r = Rect(t);
    ASSERT_EQ(info.characterCount, 5);
    const float origins[] = {0, 10, 20, 30, 35};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(info.characterInfo[i].origin, r.m_XMin + origins[i]) << i;
    // The glyph box's top at the ascender line, which the top anchor puts on the rectangle's top.
    EXPECT_FLOAT_EQ(info.characterInfo[0].topLeft.x, r.m_XMin + 1.0f);
    EXPECT_FLOAT_EQ(info.characterInfo[0].topLeft.y, r.m_YMin + r.m_Height);
    EXPECT_FLOAT_EQ(info.characterInfo[0].bottomLeft.y, r.m_YMin + r.m_Height - 10.0f);
    EXPECT_FALSE(info.characterInfo[2].isVisible);
    // Four visible glyphs uploaded, each quad as its record's corners, packed with scale 1.
    const SCV_MeshInfo& mesh = info.meshInfo[0];
    EXPECT_EQ(mesh.vertexCount, 16);
    const SCV_CharacterInfo& c = info.characterInfo[4];
    EXPECT_EQ(c.vertexIndex, 12);
    EXPECT_FLOAT_EQ(mesh.vertices[12].x, c.bottomLeft.x);
    EXPECT_FLOAT_EQ(mesh.vertices[14].y, c.topRight.y);
    EXPECT_FLOAT_EQ(mesh.uvs2[14].x, 2093567.0f);
    EXPECT_FLOAT_EQ(mesh.uvs2[14].y, 1.0f);
}

TEST_F(TextLayout, PensOfTheCases)
{
    struct Case
    {
        const char16_t* content;
        int32_t style, record;
        float origin, scale;
    };
    const Case cases[] = {
        {u"i\tb", 0, 2, 10, 1},        // a tab from pen 5 to the next stop
        {u"ab\tc", 0, 3, 30, 1},       // from a stop to the next
        {u"a\u00ADb", 0, 2, 10, 1},    // a soft hyphen takes no width
        {u"aB1", 32, 1, 8, 1},         // small caps: 'a' drawn as 'A' at 0.8
        {u"aB1", 32, 0, 0, 0.8f},
        {u"aB1", 32, 2, 18, 1},        // a digit keeps its size
    };
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        t->base.m_fontStyle = c.style;
        Show(t, c.content);
        const SCV_CharacterInfo& record = Info(t).characterInfo[c.record];
        EXPECT_FLOAT_EQ(record.origin - Rect(t).m_XMin, c.origin) << "record " << c.record;
        EXPECT_FLOAT_EQ(record.scale, c.scale) << "record " << c.record;
    }
    EXPECT_EQ(Info(t).characterInfo[0].character, u'A');
}

TEST_F(TextLayout, FirstVisibleCharacterHidesTheLeadingOnesAsZeroWidthSpaces)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_firstVisibleCharacter = 3;
    Show(t, u"abcde");
    const SCV_TextInfo& info = Info(t);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(info.characterInfo[i].isVisible);
        EXPECT_EQ(info.characterInfo[i].character, u'\u200B');
    }
    EXPECT_FLOAT_EQ(info.characterInfo[3].origin, Rect(t).m_XMin);
    EXPECT_EQ(info.meshInfo[0].vertexCount, 8);
}

TEST_F(TextLayout, ParagraphSpacingMovesTheLineAfterALineFeed)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"a\nb");
    const float plain = Info(t).characterInfo[0].baseLine - Info(t).characterInfo[2].baseLine;
    float spacing = 5.0f;
    TextSetProperty(&t->base, "set_paragraphSpacing", &spacing);
    Show(t, u"a\nb");
    const float spaced = Info(t).characterInfo[0].baseLine - Info(t).characterInfo[2].baseLine;
    // Ascender 8, descender -2 and the line gap 2 of the test face.
    EXPECT_FLOAT_EQ(plain, 12.0f);
    EXPECT_FLOAT_EQ(spaced, 17.0f);
    EXPECT_EQ(Info(t).lineCount, 2);
}
} // namespace

TEST_F(TextLayout, AKernedPairMovesTheFirstGlyphsAdvanceAndTheSecondsPlacement)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    struct Case
    {
        bool kerning;
        float second, secondLeft, third;
    };
    // A advances 3 less; V is placed 1 further; (V, A) is no pair.
    const Case cases[] = {{true, 7, 9, 17}, {false, 10, 11, 20}};
    for (const Case& c : cases)
    {
        t->base.m_enableKerning = c.kerning;
        Show(t, c.kerning ? u"AVA" : u"AVA ");
        const SCV_TextInfo& info = Info(t);
        const float left = Rect(t).m_XMin;
        EXPECT_FLOAT_EQ(info.characterInfo[1].origin - left, c.second) << c.kerning;
        EXPECT_FLOAT_EQ(info.characterInfo[1].topLeft.x - left, c.secondLeft) << c.kerning;
        EXPECT_FLOAT_EQ(info.characterInfo[2].origin - left, c.third) << c.kerning;
    }
}

TEST_F(TextLayout, ASuperscriptRaisesItsLine)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"a\nbc");
    const float plain = Info(t).characterInfo[0].baseLine - Info(t).characterInfo[2].baseLine;
    Show(t, u"a\nb<sup>c</sup>");
    const float raised = Info(t).characterInfo[0].baseLine - Info(t).characterInfo[2].baseLine;
    // Half size raised by 5: its ascender 4 + 5 tops the line's 8 by 1.
    EXPECT_FLOAT_EQ(plain, 12.0f);
    EXPECT_FLOAT_EQ(raised, 13.0f);
    EXPECT_FLOAT_EQ(Info(t).characterInfo[3].scale, 0.5f);
}

TEST_F(TextLayout, BoldPaddingIsClampedSoThatPaddingAndStylePaddingMeetTheGradientScale)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_sharedMaterial = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(NewDistanceFieldMaterial(6.0f, 1.0f)));
    t->base.checkPaddingRequired = false;
    struct Case
    {
        int32_t style;
        float width, height;
    };
    // Padding 5; bold's style padding 6 x 0.75 / 4 = 1.125 leaves padding 4.875.
    const Case cases[] = {{0, 8 + 2 * 5, 10 + 2 * 5}, {1, 8 + 2 * 6, 10 + 2 * 4.875f}};
    for (const Case& c : cases)
    {
        TextStateOf(&t->base)->m_padding = 5.0f;
        t->base.m_fontStyle = c.style;
        Show(t, c.style != 0 ? u"a" : u"a ");
        const SCV_CharacterInfo& r = Info(t).characterInfo[0];
        EXPECT_FLOAT_EQ(r.topRight.x - r.topLeft.x, c.width) << "style " << c.style;
        EXPECT_FLOAT_EQ(r.topLeft.y - r.bottomLeft.y, c.height) << "style " << c.style;
    }
}

TEST_F(TextLayout, ItalicMonospaceRightToLeftAndRotationMoveTheQuadAndThePen)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    const auto left = [&] { return Rect(t).m_XMin; };
    // Italic slants by 35 %: the top 8 above the baseline, the bottom 2 below.
    t->base.m_fontStyle = 2;
    Show(t, u"ab");
    const SCV_CharacterInfo& slanted = Info(t).characterInfo[0];
    EXPECT_NEAR(slanted.topLeft.x - left(), 1 + 0.35f * 8, 1e-4f);
    EXPECT_NEAR(slanted.bottomLeft.x - left(), 1 - 0.35f * 2, 1e-4f);
    t->base.m_fontStyle = 0;
    // Monospace centres each glyph in a fixed advance.
    Show(t, u"<mspace=20>ai</mspace>");
    const SCV_TextInfo& mono = Info(t);
    EXPECT_FLOAT_EQ(mono.characterInfo[1].origin - mono.characterInfo[0].origin, 20.0f);
    EXPECT_FLOAT_EQ((mono.characterInfo[0].topLeft.x + mono.characterInfo[0].topRight.x) / 2 - mono.characterInfo[0].origin,
                    (mono.characterInfo[1].topLeft.x + mono.characterInfo[1].topRight.x) / 2 - mono.characterInfo[1].origin);
    // Right to left: the pen moves left before each glyph.
    t->base.m_isRightToLeft = true;
    Show(t, u"ab ");
    EXPECT_FLOAT_EQ(Info(t).characterInfo[1].origin - Info(t).characterInfo[0].origin, -10.0f);
    t->base.m_isRightToLeft = false;
    // A quarter turn about the quad's centre swaps its extents; the pen does not move on.
    Show(t, u"<rotate=90>ab</rotate>");
    const SCV_CharacterInfo& turned = Info(t).characterInfo[0];
    const float xs[] = {turned.topLeft.x, turned.topRight.x, turned.bottomLeft.x, turned.bottomRight.x};
    const float ys[] = {turned.topLeft.y, turned.topRight.y, turned.bottomLeft.y, turned.bottomRight.y};
    EXPECT_NEAR(*std::max_element(std::begin(xs), std::end(xs)) - *std::min_element(std::begin(xs), std::end(xs)), 10.0f, 1e-4f);
    EXPECT_NEAR(*std::max_element(std::begin(ys), std::end(ys)) - *std::min_element(std::begin(ys), std::end(ys)), 8.0f, 1e-4f);
    EXPECT_NEAR(Info(t).characterInfo[1].origin, turned.origin, 1e-4f);
}

TEST_F(TextLayout, AnInlineSpriteIsScaledToTheAscenderAndDrawnWithItsSheetsMaterial)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    // One 20 by 20 sprite advancing 20, its top 16 above the baseline; kept
    // for the run, as the script asset that points at it is.
    auto* sheet = new SCV_SpriteAsset();
    sheet->material = NewPlainMaterial("Sheet");
    SCV_Sprite& drawn = sheet->spriteInfoList.emplace_back();
    drawn.width = drawn.height = 20;
    drawn.yOffset = 16;
    drawn.xAdvance = 20;
    drawn.scale = 1;
    GiveSpriteSheet(t, sheet);
    Show(t, u"a<sprite=0>b");
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.characterCount, 3);
    const SCV_CharacterInfo& sprite = info.characterInfo[1];
    EXPECT_EQ(sprite.elementType, kTextElementTypeSprite);
    EXPECT_EQ(sprite.character, u'\uE000');
    EXPECT_FLOAT_EQ(sprite.scale, 1.0f);
    EXPECT_GT(sprite.materialReferenceIndex, 0);
    // Scaled by the ascender 8 over its height 20.
    EXPECT_FLOAT_EQ(sprite.topRight.x - sprite.topLeft.x, 8.0f);
    EXPECT_FLOAT_EQ(sprite.topLeft.y - sprite.baseLine, 6.4f);
    EXPECT_FLOAT_EQ(info.characterInfo[2].origin - Rect(t).m_XMin, 18.0f);
    EXPECT_EQ(info.meshInfo[sprite.materialReferenceIndex].vertexCount, 4);
}

TEST_F(TextLayout, TheCaplineAnchorCentresTheFirstLinesCapHeight)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 50.0f});
    TextComputeMarginSize(&t->base);
    t->base.m_textAlignment = 8192 + 1;
    TextSetText(&t->base, dravik_string_new_utf16(u"Hx", 2));
    Settle();
    const RectScript r = Rect(t);
    // The baseline half the first line's cap height 7 below the rectangle's middle.
    EXPECT_FLOAT_EQ(Info(t).characterInfo[0].baseLine, r.m_YMin + r.m_Height / 2 - 3.5f);
}
