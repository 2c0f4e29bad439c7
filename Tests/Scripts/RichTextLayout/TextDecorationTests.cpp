// Word records and decorations of the output pass on the canvas component
// and the test font (advance 10 at size 10, glyph boxes 1 to 9 of each
// advance): words, underline strips by colour and line, the visible-count
// limit, strikethrough split by size and highlight split by colour.
#include "Scripts/RichText/Layout/TextDecorations.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"

#include <string>
#include <utility>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
struct Strip
{
    float startX, endX;
    ColorRGBA32 color;
};

struct Decorations : ComponentTest
{
    static SCV_TextInfo& Info(ScrivaneUGUIScript* t) { return TextStateOf(&t->base)->textInfo; }
    static void Show(ScrivaneUGUIScript* t, const std::u16string& content)
    {
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 50.0f});
        TextComputeMarginSize(&t->base);
        t->base.m_textAlignment = 257;
        // Through an empty text, so settings changed since take effect.
        TextSetText(&t->base, dravik_string_new(""));
        Settle();
        TextSetText(&t->base, dravik_string_new_utf16(content.data(), content.size()));
        Settle();
    }
    // The strips after the glyph quads of mesh info 0: underline and
    // strikethrough strips of 12 vertices (start cap first, end cap last),
    // highlight quads of 4 (start, its top, end, its bottom).
    static std::vector<Strip> Strips(ScrivaneUGUIScript* t, int32_t verticesEach)
    {
        const SCV_TextState& s = *TextStateOf(&t->base);
        const SCV_MeshInfo& mesh = s.textInfo.meshInfo[0];
        std::vector<Strip> strips;
        for (size_t k = s.materialReferences[0].referenceCount * 4; k + verticesEach <= mesh.vertices.size(); k += verticesEach)
        {
            const Vector3f& first = mesh.vertices[k];
            if (first.x == 0.0f && first.y == 0.0f)
                break;
            const Vector3f& last = mesh.vertices[k + (verticesEach == 12 ? 11 : 2)];
            strips.push_back({first.x, last.x, mesh.colors32[k]});
        }
        return strips;
    }
    static float Left(ScrivaneUGUIScript* t, int32_t i) { return Info(t).characterInfo[i].bottomLeft.x; }
    static float Right(ScrivaneUGUIScript* t, int32_t i) { return Info(t).characterInfo[i].topRight.x; }
};

TEST_F(Decorations, WordsAreRunsOfLettersDigitsAndHyphens)
{
    using Words = std::vector<std::pair<int32_t, int32_t>>;
    struct Case
    {
        const char16_t* content;
        Words words;
    };
    const Case cases[] = {
        {u"a b", {{0, 0}, {2, 2}}},
        {u" a", {{0, -1}, {1, 1}}},   // a leading space: an empty first word
        {u"don't", {{0, 4}}},
        {u"a-b c", {{0, 2}, {4, 4}}},
        {u"ab'cd", {{0, 4}}},
        // An apostrophe ending the text closes the word, whatever the records past the text hold.
        {u"ab'", {{0, 1}}},
    };
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        Show(t, c.content);
        const SCV_TextInfo& info = Info(t);
        ASSERT_EQ(info.wordCount, static_cast<int32_t>(c.words.size())) << "case " << (&c - cases);
        for (size_t k = 0; k < c.words.size(); ++k)
        {
            const SCV_WordInfo& w = info.wordInfo[k];
            EXPECT_EQ(w.firstCharacterIndex, c.words[k].first) << "case " << (&c - cases);
            EXPECT_EQ(w.lastCharacterIndex, c.words[k].second) << "case " << (&c - cases);
            EXPECT_EQ(w.characterCount, c.words[k].second - c.words[k].first + 1) << "case " << (&c - cases);
            EXPECT_EQ(w.textComponent, &t->base);
        }
    }
    Show(t, u"a b\nc");
    EXPECT_EQ(Info(t).lineInfo[0].wordCount, 2);
    EXPECT_EQ(Info(t).lineInfo[1].wordCount, 1);
}

TEST_F(Decorations, UnderlinesSplitAtAColourChangeAndALineEndAndStopAtTheVisibleLimit)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"<u>ab</u><u color=#FF0000>cd</u>");
    std::vector<Strip> strips = Strips(t, 12);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips[0].startX, Left(t, 0));
    EXPECT_FLOAT_EQ(strips[0].endX, Right(t, 1));
    EXPECT_FLOAT_EQ(strips[1].startX, Left(t, 2));
    EXPECT_FLOAT_EQ(strips[1].endX, Right(t, 3));
    EXPECT_EQ(strips[0].color, Info(t).characterInfo[0].underlineColor);
    EXPECT_EQ(strips[1].color, ColorRGBA32(255, 0, 0, 255));

    // One strip a line, the trailing space left out.
    Show(t, u"<u>ab \ncd</u>");
    strips = Strips(t, 12);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips[0].endX, Right(t, 1));
    EXPECT_FLOAT_EQ(strips[1].startX, Left(t, 4));
    EXPECT_FLOAT_EQ(strips[1].endX, Right(t, 5));

    // A wrapped line ends its strip at its last glyph; the next line starts another.
    t->base.m_enableWordWrapping = true;
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {55.0f, 50.0f});
    TextComputeMarginSize(&t->base);
    TextSetText(&t->base, dravik_string_new("<u>abcd efgh</u>"));
    Settle();
    ASSERT_EQ(Info(t).lineCount, 2);
    strips = Strips(t, 12);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips[0].startX, Left(t, 0));
    EXPECT_FLOAT_EQ(strips[0].endX, Right(t, 3));
    EXPECT_FLOAT_EQ(strips[1].startX, Left(t, 5));
    EXPECT_FLOAT_EQ(strips[1].endX, Right(t, 8));
    t->base.m_enableWordWrapping = false;

    // Three glyphs drawn; the strip admits the limit itself and ends at record 3.
    t->base.m_maxVisibleCharacters = 3;
    Show(t, u"<u>abcdefghij</u>");
    strips = Strips(t, 12);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_FLOAT_EQ(strips[0].startX, Left(t, 0));
    EXPECT_FLOAT_EQ(strips[0].endX, Right(t, 3));
    EXPECT_FALSE(Info(t).characterInfo[3].isVisible);
}

TEST_F(Decorations, StrikethroughSplitsAtASizeChange)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"<s>ab<size=20>cd</size></s>");
    const std::vector<Strip> strips = Strips(t, 12);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips[0].startX, Left(t, 0));
    EXPECT_FLOAT_EQ(strips[0].endX, Right(t, 1));
    EXPECT_FLOAT_EQ(strips[1].startX, Left(t, 2));
    EXPECT_FLOAT_EQ(strips[1].endX, Right(t, 3));
}

TEST_F(Decorations, HighlightSplitsHalfwayBetweenTheColoursWithoutAGap)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"<mark=#FF000080>ab</mark><mark=#00FF0080>cd</mark>");
    const std::vector<Strip> quads = Strips(t, 4);
    ASSERT_EQ(quads.size(), 2u);
    const float middle = (Right(t, 1) + Left(t, 2)) / 2.0f;
    EXPECT_FLOAT_EQ(quads[0].startX, Left(t, 0));
    EXPECT_FLOAT_EQ(quads[0].endX, middle);
    EXPECT_FLOAT_EQ(quads[1].startX, middle);
    EXPECT_FLOAT_EQ(quads[1].endX, Right(t, 3));
    EXPECT_EQ(quads[0].color, ColorRGBA32(255, 0, 0, 128));
    EXPECT_EQ(quads[1].color, ColorRGBA32(0, 255, 0, 128));
    // From the lowest descender to the highest ascender of the run.
    const SCV_MeshInfo& mesh = Info(t).meshInfo[0];
    const size_t first = TextStateOf(&t->base)->materialReferences[0].referenceCount * 4;
    EXPECT_FLOAT_EQ(mesh.vertices[first].y, Info(t).characterInfo[0].descender);
    EXPECT_FLOAT_EQ(mesh.vertices[first + 2].y, Info(t).characterInfo[0].ascender);
}
} // namespace
