// Line breaking, overflow and automatic sizing of the layout, on the canvas
// component and the test font (every glyph advances 10 at size 10, 'i' 5;
// ascender 8, descender -2, line gap 2): where lines break, what each
// overflow mode leaves, and where the size search ends.
#include "Runtime/Shaders/Material.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
constexpr int32_t kTopLeft = 257;
constexpr int32_t kTopJustified = 264;

struct LineBreaking : ComponentTest
{
    static SCV_TextState& State(ScrivaneUGUIScript* t) { return *TextStateOf(&t->base); }
    static SCV_TextInfo& Info(ScrivaneUGUIScript* t) { return State(t).textInfo; }
    // Lays the content out now in a width by height rectangle.
    static void Lay(ScrivaneUGUIScript* t, const std::u16string& content, float width, float height = 200.0f, int32_t alignment = kTopLeft)
    {
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {width, height});
        TextComputeMarginSize(&t->base);
        t->base.m_textAlignment = alignment;
        TextSetText(&t->base, dravik_string_new_utf16(content.data(), content.size()));
        TextForceMeshUpdate(&t->base, false);
    }
    ScrivaneUGUIScript* Wrapping()
    {
        ScrivaneUGUIScript* t = NewComponent(u"");
        t->base.m_enableWordWrapping = true;
        return t;
    }
    // The characters of each line, as laid out.
    static std::vector<std::u16string> Lines(ScrivaneUGUIScript* t)
    {
        const SCV_TextInfo& info = Info(t);
        std::vector<std::u16string> lines;
        for (int32_t l = 0; l < info.lineCount; ++l)
        {
            const SCV_LineInfo& line = info.lineInfo[l];
            std::u16string chars;
            for (int32_t i = line.firstCharacterIndex; i <= line.lastCharacterIndex && i < info.characterCount; ++i)
                chars += info.characterInfo[i].character;
            lines.push_back(chars);
        }
        return lines;
    }
    static float Left(ScrivaneUGUIScript* t) { return UIScripts::RectTransformRect(TextRectTransform(&t->base)).m_XMin; }
};

TEST_F(LineBreaking, LinesBreakAtTheLastBreakPointThatFits)
{
    struct Case
    {
        const char16_t* content;
        float width;
        int32_t alignment;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        // Two four-letter words in room for the first, the space and one letter.
        {u"abcd efgh", 65, kTopLeft, {u"abcd ", u"efgh"}},
        // One long word: split at the last character that fits, line after line.
        {u"abcdefghjk", 45, kTopLeft, {u"abcd", u"efgh", u"jk"}},
        {u"x ab-cd", 55, kTopLeft, {u"x ab-", u"cd"}},
        // A non-breaking hyphen joins: the break falls at the space.
        {u"x ab\u2011cd", 55, kTopLeft, {u"x ", u"ab\u2011cd"}},
        // No break inside a no-break region while another point exists.
        {u"x <nobr>ab cd</nobr>", 55, kTopLeft, {u"x ", u"ab cd"}},
        // Justified lines may run 5 % past the width before breaking.
        {u"abcdefghjk", 97, kTopJustified, {u"abcdefghjk"}},
        {u"abcdefghjk", 97, kTopLeft, {u"abcdefghj", u"k"}},
    };
    ScrivaneUGUIScript* t = Wrapping();
    for (const Case& c : cases)
    {
        Lay(t, c.content, c.width, 200.0f, c.alignment);
        EXPECT_EQ(Lines(t), c.lines) << std::string(c.content, c.content + std::char_traits<char16_t>::length(c.content)).c_str();
    }
}

TEST_F(LineBreaking, CjkTextBreaksAfterEveryCharacterButAroundTheSettingsRules)
{
    struct Case
    {
        const char16_t* leading;
        const char16_t* following;
        std::vector<std::u16string> lines;
    };
    // Room for two and a half characters.
    const Case cases[] = {
        {u"", u"", {u"\u4E00\u4E8C", u"\u4E09\u56DB"}},
        {u"\u4E8C", u"", {u"\u4E00", u"\u4E8C\u4E09", u"\u56DB"}},   // no break after it
        {u"", u"\u4E09", {u"\u4E00", u"\u4E8C\u4E09", u"\u56DB"}},   // no break before it
    };
    ScrivaneUGUIScript* t = Wrapping();
    for (const Case& c : cases)
    {
        SCV_Settings rules;
        rules.hasLeadingCharacters = rules.hasFollowingCharacters = true;
        rules.leadingCharacters = c.leading;
        rules.followingCharacters = c.following;
        SCV_Settings::SetInstance(&rules);
        Lay(t, u"\u4E00\u4E8C\u4E09\u56DB", 25);
        SCV_Settings::SetInstance(&settings);
        EXPECT_EQ(Lines(t), c.lines);
    }
}

TEST_F(LineBreaking, AWrappedLineStartsAtTheIndentOneLineFurtherDownWithoutParagraphSpacing)
{
    ScrivaneUGUIScript* t = Wrapping();
    float spacing = 5.0f;
    TextSetProperty(&t->base, "set_paragraphSpacing", &spacing);
    Lay(t, u"abcd efgh", 65);
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.lineCount, 2);
    EXPECT_FLOAT_EQ(info.characterInfo[5].origin, Left(t));
    // Ascender 8, descender -2 and gap 2: 12 a line, the paragraph spacing only after a line feed.
    EXPECT_FLOAT_EQ(info.characterInfo[0].baseLine - info.characterInfo[5].baseLine, 12.0f);
    Lay(t, u"abcd\nefgh", 65);
    EXPECT_FLOAT_EQ(Info(t).characterInfo[0].baseLine - Info(t).characterInfo[5].baseLine, 17.0f);
}

TEST_F(LineBreaking, ASoftHyphenAtTheBreakBecomesAHyphenAndMarksTheTextCut)
{
    ScrivaneUGUIScript* t = Wrapping();
    Lay(t, u"x ab\u00ADcd", 55);
    EXPECT_EQ(Lines(t), (std::vector<std::u16string>{u"x ab-", u"cd"}));
    EXPECT_TRUE(t->base.m_isTextTruncated);
    // Inside a line it takes no width and draws nothing.
    Lay(t, u"ab\u00ADcd", 200);
    EXPECT_EQ(Lines(t), (std::vector<std::u16string>{u"ab\u00ADcd"}));
    const SCV_CharacterInfo& hyphen = Info(t).characterInfo[2];
    EXPECT_FLOAT_EQ(hyphen.topRight.x, hyphen.bottomLeft.x);
    EXPECT_FLOAT_EQ(hyphen.scale, 1.0f);
    EXPECT_FLOAT_EQ(Info(t).characterInfo[3].origin - Left(t), 20.0f);
}

TEST_F(LineBreaking, EllipsisReplacesTheLastCharacterThatFitsAndDropsTheRest)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_overflowMode = 1;
    Lay(t, u"abcdefghij", 45);
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.characterCount, 4);
    EXPECT_EQ(info.characterInfo[3].character, u'\u2026');
    EXPECT_EQ(info.characterInfo[3].textElement, TestFont().FindGlyph(0x2026));
    EXPECT_TRUE(t->base.m_isTextTruncated);
    // The next rebuild starts again from the whole text.
    t->base.m_overflowMode = 0;
    TextForceMeshUpdate(&t->base, false);
    EXPECT_EQ(Info(t).characterCount, 10);
}

TEST_F(LineBreaking, ALineRunningPastTheEdgeSwitchesClippingByTheOverflowMode)
{
    struct Case
    {
        int32_t mode;
        bool clipped;
    };
    // Masking and scroll clip to the rectangle; overflow and truncate draw unclipped.
    const Case cases[] = {{2, true}, {0, false}, {4, true}, {3, false}};
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        t->base.m_overflowMode = c.mode;
        Lay(t, u"abcdefghjk", 45);
        EXPECT_EQ(t->m_isMaskingEnabled, c.clipped) << "mode " << c.mode;
    }
    // Truncate hides what runs past the edge.
    EXPECT_FALSE(Info(t).characterInfo[4].isVisible);
    EXPECT_TRUE(Info(t).characterInfo[3].isVisible);
}

TEST_F(LineBreaking, TruncateAndEllipsisBelowTheBottomEndOnTheLastLineThatFits)
{
    struct Case
    {
        int32_t mode;
        std::vector<std::u16string> lines;
    };
    // Room for two lines of three: 8 above the first baseline, 14 below the second.
    const Case cases[] = {{3, {u"ab\n", u"cd"}}, {1, {u"ab\n", u"c\u2026"}}};
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        t->base.m_overflowMode = c.mode;
        Lay(t, u"ab\ncd\nef", 100, 25);
        EXPECT_EQ(Lines(t), c.lines) << "mode " << c.mode;
        EXPECT_TRUE(t->base.m_isTextTruncated);
    }
}

// Truncating an overflowing text turns masking off in the middle of the pass,
// which destroys the instance the masking mode made: no record of the layout
// may keep naming it.
TEST_F(LineBreaking, MaskingTurnedOffMidPassLeavesNoRecordOnTheDestroyedInstance)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_overflowMode = 2;
    Lay(t, u"ab\ncd\nef", 100, 25);
    ASSERT_NE(t->base.m_fontMaterial, nullptr);
    const Material* instance = dynamic_pptr_cast<Material>(t->base.m_fontMaterial->m_CachedPtr);
    ASSERT_NE(instance, nullptr);

    // A new text, so the sizing pass records the instance as its material.
    t->base.m_overflowMode = 3;
    Lay(t, u"ab\ncd\ngh", 100, 25);
    EXPECT_EQ(Lines(t), (std::vector<std::u16string>{u"ab\n", u"cd"}));
    const SCV_TextState& state = State(t);
    EXPECT_NE(state.markup.m_currentMaterial, instance);
    for (const MaterialReference& reference : state.materialReferences)
    {
        EXPECT_NE(reference.material, instance);
        EXPECT_NE(reference.fallbackMaterial, instance);
    }
    for (const MaterialReference& reference : state.markup.m_materialReferenceStack.items)
        EXPECT_NE(reference.material, instance);
    for (const SCV_CharacterInfo& record : Info(t).characterInfo)
        EXPECT_NE(record.material, instance);
}

TEST_F(LineBreaking, CuttingBelowTheBottomWithNoRecordAboveClearsTheText)
{
    // A leading line feed leaves no record to end on when the second line is too low.
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (int32_t mode : {1, 3})
    {
        t->base.m_overflowMode = mode;
        Lay(t, u"\nA", 100, 15);
        EXPECT_EQ(Info(t).characterCount, 0) << "mode " << mode;
        EXPECT_EQ(Info(t).meshInfo[0].vertexCount, 0) << "mode " << mode;
    }
}

TEST_F(LineBreaking, PageModeCarriesTheLinesThatDoNotFitToTheNextPage)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_overflowMode = 5;
    Lay(t, u"a\nb\nc\nd", 100, 25);
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.characterCount, 7);
    const int32_t pages[] = {0, 0, 0, 0, 1, 1, 1};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(info.characterInfo[i].pageNumber, pages[i]) << i;
    ASSERT_GE(info.pageInfo.size(), 2u);
    EXPECT_EQ(info.pageInfo[0].firstCharacterIndex, 0);
    EXPECT_EQ(info.pageInfo[0].lastCharacterIndex, 3);
    EXPECT_EQ(info.pageInfo[1].firstCharacterIndex, 4);
    EXPECT_EQ(info.pageInfo[1].lastCharacterIndex, 6);
    // The second page's first line is placed as a first line again.
    EXPECT_FLOAT_EQ(info.characterInfo[4].baseLine, info.characterInfo[0].baseLine);
}

// Characters before the first visible one are hidden, not placed: they still
// take the current page, so the next record is not read as the start of a
// page after one that does not exist.
TEST_F(LineBreaking, HiddenLeadingCharactersTakeTheCurrentPageNotAnEarlierLayouts)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_overflowMode = 5;
    Lay(t, u"a\nb\nc\nd", 100, 25);
    ASSERT_EQ(Info(t).characterInfo[4].pageNumber, 1);

    t->base.m_firstVisibleCharacter = 5;
    Lay(t, u"abcdefg", 100, 25);
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.characterCount, 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(info.characterInfo[i].pageNumber, 0) << i;
    EXPECT_EQ(info.pageInfo[0].lastCharacterIndex, 6);
}

// A long text leaves long line records behind; a short one laid out next
// with hidden leading characters must neither keep a hidden record on an
// earlier layout's line nor leave a line record pointing past its records
// (the output pass rebuilds the extents of every line it moves from its
// first and last visible records, which lay past the shrunk records).
TEST_F(LineBreaking, AShorterTextAfterALongOneKeepsNoLineRecordOfTheLongOne)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_enableWordWrapping = false;
    Lay(t, u"\n" + std::u16string(400, u'x') + u"\ny", 100, 200);
    ASSERT_EQ(Info(t).lineCount, 3);
    ASSERT_EQ(Info(t).characterInfo[1].lineNumber, 1);
    ASSERT_EQ(Info(t).lineInfo[1].lastVisibleCharacterIndex, 400);

    t->base.m_firstVisibleCharacter = 2;
    Lay(t, u"abcd", 100, 200);
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.characterCount, 4);
    EXPECT_LE(info.characterInfo.size(), 400u) << "the records shrank below the long line's end";
    EXPECT_EQ(info.lineCount, 1);
    for (int32_t i = 0; i < info.characterCount; ++i)
        EXPECT_EQ(info.characterInfo[i].lineNumber, 0) << i;
    for (size_t l = 0; l < info.lineInfo.size(); ++l)
    {
        const SCV_LineInfo& line = info.lineInfo[l];
        const int32_t indices[] = {line.firstCharacterIndex, line.firstVisibleCharacterIndex, line.lastCharacterIndex,
                                   line.lastVisibleCharacterIndex};
        for (int32_t index : indices)
        {
            EXPECT_GE(index, 0) << "line " << l;
            EXPECT_LT(index, info.characterCount) << "line " << l;
        }
    }
    EXPECT_EQ(info.lineInfo[0].firstCharacterIndex, 0);
    EXPECT_EQ(info.lineInfo[0].firstVisibleCharacterIndex, 2);
    EXPECT_EQ(info.lineInfo[0].lastVisibleCharacterIndex, 3);
    // The line's extents run over its drawn letters.
    EXPECT_FLOAT_EQ(info.lineInfo[0].lineExtents.max.x, info.characterInfo[3].topRight.x);
}

TEST_F(LineBreaking, ALinkedTextTakesTheLinesThatDoNotFit)
{
    ScrivaneUGUIScript* first = NewComponent(u"");
    ScrivaneUGUIScript* second = NewComponent(u"");
    TextSetLinkedTextComponent(&first->base, &second->base);
    for (ScrivaneUGUIScript* t : {first, second})
    {
        t->base.m_overflowMode = 6;
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {100.0f, 25.0f});
        TextComputeMarginSize(&t->base);
    }
    // Two lines a rectangle: the first keeps "a", "b"; the second, linked to none, shows from "c" and cuts after "d".
    Lay(first, u"a\nb\nc\nd\ne\nf", 100, 25);
    ASSERT_EQ(Info(first).characterCount, 4);
    EXPECT_EQ(Lines(first)[0], u"a\n");
    EXPECT_EQ(Lines(first)[1], u"b\n");
    EXPECT_EQ(second->base.m_firstVisibleCharacter, 4);
    const SCV_TextInfo& shown = Info(second);
    ASSERT_EQ(shown.characterCount, 8);
    EXPECT_FALSE(shown.characterInfo[3].isVisible);
    EXPECT_EQ(shown.characterInfo[4].character, u'c');
    EXPECT_EQ(shown.characterInfo[6].character, u'd');
}

TEST_F(LineBreaking, AutoSizingEndsOnTheGridWithinAHairOfTheLargestSizeThatFits)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    TextScript* text = &t->base;
    text->m_enableAutoSizing = true;
    text->m_fontSizeMin = 10.0f;
    text->m_fontSizeMax = 40.0f;
    text->m_fontSizeBase = 36.0f;
    text->m_charWidthMaxAdj = 0.0f;
    // Three glyphs of advance 'size' each fit 70.2 wide up to size 23.4.
    Lay(t, u"abc", 70.2f);
    const float size = text->m_fontSize;
    EXPECT_LE(size, 23.4f + 1e-4f);
    EXPECT_GE(size, 23.4f - 0.051f);
    EXPECT_NEAR(size * 20.0f, std::round(size * 20.0f), 1e-3f);
    EXPECT_EQ(Info(t).characterCount, 3);
    EXPECT_LE(t->m_autoSizeIterationCount, 21);
}

TEST_F(LineBreaking, AutoSizingThatNeedsMoreThanTwentyPassesProducesNothing)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    TextScript* text = &t->base;
    Lay(t, u"abc", 70.2f);
    ASSERT_EQ(Info(t).characterCount, 3);
    text->m_enableAutoSizing = true;
    text->m_fontSizeMin = 1.0f;
    text->m_fontSizeMax = 1.0e6f;
    text->m_fontSizeBase = 1.0e6f;
    TextForceMeshUpdate(text, false);
    EXPECT_EQ(t->m_autoSizeIterationCount, 21);
    EXPECT_EQ(Info(t).characterCount, 0);
}

TEST_F(LineBreaking, AFirstVisibleGlyphWiderThanTheLineStaysOnItsLine)
{
    // Hidden leading records leave no break point before the first shown one.
    ScrivaneUGUIScript* t = Wrapping();
    t->base.m_firstVisibleCharacter = 2;
    Lay(t, u"abcd", 5);
    EXPECT_EQ(Info(t).characterCount, 4);
    EXPECT_EQ(Info(t).lineCount, 2);
}
} // namespace
