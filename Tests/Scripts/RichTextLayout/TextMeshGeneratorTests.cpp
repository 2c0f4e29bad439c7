// The first wave of the layout on the canvas component and the test font
// (advance 10 at size 10, 'i' 5; glyph boxes 8 by 10 offset (1, 8); tab
// width 10): pens, hidden leading characters, tabs, small caps, soft hyphens,
// paragraph spacing, the top-left anchor and the uploaded quads.
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"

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
