// The measuring pass and the size queries over it: widths of one line and
// of wrapped lines, break points, line heights, tabs, automatic sizing, and
// the cached preferred sizes and rendered bounds.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Tests/Scripts/RichTextLayout/LayoutTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <string>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
using Measuring = LayoutTest;

// This is 2 to the power 31, which a float holds exactly, so tests can compare it with exact
// equality. It is so large that no test text comes near it, which makes a measurement with it
// effectively unbounded.
constexpr Vector2Script kWide{2147483648.0f, 2147483648.0f};

// The expected values end in .01 because even an exact result moves up to the next hundredth:
// twelve glyphs of 10 give 120, reported as 120.01. A left margin of 0.001 lands on the same
// 120.01, while two margins of 0.25 give 120.5 and so 120.51. Negative margins do not shrink the
// result.
TEST_F(Measuring, OneLineIsItsLastCheckedCharacterPlusPositiveMarginsRoundedUp)
{
    const struct
    {
        const char16_t* content;
        Vector4Script margin;
        // One line is 10 high, ascender 8 plus 2 below the baseline. A second line adds 12 with
        // the font's own line height, giving 22.01, or the 20 of the tag, giving 30.01.
        float width, height;
    } cases[] = {
        {u"abcdefghjklm", {0, 0, 0, 0}, 120.01f, 10.01f},
        {u"abcdefghjklm", {0.001f, 0, 0, 0}, 120.01f, 10.01f},
        {u"abcdefghjklm", {0.25f, 1, 0.25f, 2}, 120.51f, 13.01f},
        {u"abcdefghjklm", {-5, -3, -5, -3}, 120.01f, 10.01f},
        {u"abc   ", {0, 0, 0, 0}, 30.01f, 10.01f},                 // trailing spaces add nothing
        {u"a<cspace=3>bc", {0, 0, 0, 0}, 33.01f, 10.01f},         // the last one's own spacing is left out
        {u"\ta", {0, 0, 0, 0}, 20.01f, 10.01f},                    // on a multiple: a full tab
        {u"i\ta", {0, 0, 0, 0}, 20.01f, 10.01f},                   // to the next multiple
        {u"a\nbcd", {0, 0, 0, 0}, 30.01f, 22.01f},
        {u"<line-height=20>a\nb", {0, 0, 0, 0}, 10.01f, 30.01f},
    };
    for (const auto& c : cases)
    {
        // A new text for each case keeps the margin of one case from reaching the next.
        TextScript* text = NewText(c.content);
        text->m_margin = c.margin;
        const Vector2Script size = TextGetPreferredValues(text, 1000.0f, 1000.0f);
        const std::string what(c.content, c.content + std::char_traits<char16_t>::length(c.content));
        EXPECT_FLOAT_EQ(size.x, c.width) << what;
        EXPECT_FLOAT_EQ(size.y, c.height) << what;
    }
}

// The spacing of 5 is added once, for the single step between the two lines: 10 + 20 + 5 gives
// 35.01 with the tag, and 10 + 12 + 5 gives 27.01 without it.
TEST_F(Measuring, LineSpacingAddsToTheMarkupLineHeightAndToTheFontsOwn)
{
    for (const bool tag : {false, true})
    {
        TextScript* text = NewText(tag ? u"<line-height=20>a\nb" : u"a\nb");
        text->m_lineSpacing = 5.0f;
        EXPECT_FLOAT_EQ(TextGetPreferredValues(text, 1000.0f, 1000.0f).y, tag ? 35.01f : 27.01f) << tag;
    }
}

TEST_F(Measuring, WrappingBreaksAtSavedPointsOrBeforeEachOverflowingCharacter)
{
    const struct
    {
        const char16_t* content;
        float width;
        int32_t alignment;
        // The width is a running sum over the broken lines, not the widest line. For "ab cd" in
        // 35, the pen restored at the space is 30, and "cd" adds 20, hence 50.01. The height tells
        // how many lines there were: 10.01 for one, 22.01 for two, 34.01 for three.
        float expectedWidth, expectedHeight;
    } cases[] = {
        // Line widths add up: the pass sums the restored pens of the breaks.
        {u"ab cd", 35, 0x101, 50.01f, 22.01f},
        {u"abcdefgh", 35, 0x101, 80.01f, 34.01f},   // "abc", "def", "gh"
        {u"abcd", 39, 0x101, 40.01f, 22.01f},
        {u"abcd", 39, 0x110, 40.01f, 10.01f},      // 5 % more room
        {u"abcd", 39, 0x108, 40.01f, 10.01f},
        {u"\u4E00\u4E8C\u4E09\u56DB", 25, 0x101, 40.01f, 22.01f},
    };
    for (const auto& c : cases)
    {
        TextScript* text = NewText(c.content);
        text->m_enableWordWrapping = true;
        // The two alignments other than 0x101 let a line run 5 % over: 39 becomes 40.95, so the 40
        // units of "abcd" stay on one line. With 0x101 the fourth letter wraps.
        text->m_textAlignment = c.alignment;
        const Vector2Script size = TextGetPreferredValues(text, c.width, 1000.0f);
        const std::string what(c.content, c.content + std::char_traits<char16_t>::length(c.content));
        EXPECT_FLOAT_EQ(size.x, c.expectedWidth) << what << " alignment " << c.alignment;
        EXPECT_FLOAT_EQ(size.y, c.expectedHeight) << what << " alignment " << c.alignment;
    }
}

// Without a rule, two characters fit in 25 and the four make two lines. Forbidding the break after
// the second moves it down beside the third, so the lines hold one, two and one characters: 10 +
// 12 + 12 is 34.
TEST_F(Measuring, CjkBreaksFollowTheLineBreakingTables)
{
    // The settings object belongs to the fixture, which is built anew for each test, so this rule
    // does not carry over to other tests.
    settings.leadingCharacters.assign(1, u'\u4E8C');
    TextScript* text = NewText(u"\u4E00\u4E8C\u4E09\u56DB");
    text->m_enableWordWrapping = true;
    EXPECT_FLOAT_EQ(TextGetPreferredValues(text, 25.0f, 1000.0f).y, 34.01f) << "no break after the second";
}

// "ab" and a hyphen take 30 of the 35 units, and "c" would reach 40, so the break falls at the
// soft hyphen. The two lines then add up to 30 + 20.
TEST_F(Measuring, ASoftHyphenAtTheBreakBecomesAHyphenAndMeasuresAgain)
{
    TextScript* text = NewText(u"ab\u00ADcd");
    text->m_enableWordWrapping = true;
    text->m_enableAutoSizing = true;
    text->m_fontSizeMin = 5.0f;
    // The measuring pass is called directly here rather than through a size query, so the test
    // sets the counter to a known start before checking it below.
    text->m_recursiveCount = 0;
    const Vector2Script size = CalculatePreferredValuesBase(text, 10.0f, {35.0f, 1000.0f}, true);
    EXPECT_FLOAT_EQ(size.x, 50.01f) << "\"ab-\" and \"cd\"";
    EXPECT_FLOAT_EQ(size.y, 22.01f);
    EXPECT_EQ(text->m_recursiveCount, 2);
    EXPECT_TRUE(text->m_isTextTruncated);
    // The replacement is written into the parsed input buffer itself, at index 2 after "a" and
    // "b", so the repeated pass reads a plain hyphen there.
    EXPECT_EQ(TextStateOf(text)->input.m_codePointBuffer[2], '-');
    EXPECT_FALSE(text->m_isCalculatingPreferredValues);
}

TEST_F(Measuring, AutoSizingMeasuresTheWidthAtTheLargestSizeAndSearchesTheHeight)
{
    TextScript* text = NewText(u"abc");
    text->m_enableWordWrapping = true;
    text->m_enableAutoSizing = true;
    text->m_fontSizeMin = 10.0f;
    text->m_fontSizeMax = 40.0f;
    text->m_marginWidth = 35.0f;
    // Three glyphs at the maximum size of 40 make 120. The margin width of 35 does not limit this
    // query, although wrapping is on.
    EXPECT_FLOAT_EQ(TextPreferredWidth(text), 120.01f);
    EXPECT_LE(text->m_recursiveCount, 1);
    // "abc" fits 35 up to 11.67: the search ends on the twentieth below.
    EXPECT_FLOAT_EQ(TextPreferredHeight(text), 11.66f);
    EXPECT_GT(text->m_recursiveCount, 1);
    EXPECT_LE(text->m_recursiveCount, 21);
    EXPECT_FLOAT_EQ(LastMeasuringMargin().x, 35.0f);
}

// Both early results are a plain 0 rather than 0.01, so they skip the upward rounding. Only the
// missing font is logged; an empty text is a normal case and stays silent.
TEST_F(Measuring, NoFontWarnsWithTheInstanceIdAndEmptyTextIsZero)
{
    TextScript* text = NewText(u"abc", nullptr);
    LogCapture log;
    const Vector2Script none = CalculatePreferredValuesBase(text, 10.0f, kWide, true);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    const std::string id = std::to_string(GetInstanceID(reinterpret_cast<ObjectScript*>(text)));
    EXPECT_EQ(log.Count("instance ID " + id + " has no font asset"), 1u) << log.Text();

    TextScript* empty = NewText(u"");
    // The warning of the first half must be dropped, or the check for an empty log below would
    // fail.
    log.Clear();
    const Vector2Script zero = CalculatePreferredValuesBase(empty, 10.0f, kWide, true);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(log.Text(), "");
}

using SizeQueries = LayoutTest;

// Scripts reach the measuring pass through the base component itself: its
// own slot measures, and the layout property and queries scripts call run it.
TEST_F(SizeQueries, TheBaseComponentsSlotAndManagedQueriesMeasure)
{
    TextScript* text = NewText(u"abc");
    DravikObject* object = reinterpret_cast<DravikObject*>(text);
    DravikClass* base = dravik_class_from_name(dravik_image_loaded(kRichTextAssembly), "Scrivo", "SCV_Text");
    ASSERT_NE(base, nullptr);
    // Looks the method up by name and argument count, which is what picks among the
    // GetPreferredValues overloads, then runs it on the text. It takes at most four arguments.
    // Values are passed as addresses of locals, a string as the object itself.
    auto invoke = [&](DravikClass* klass, const char* name, std::initializer_list<void*> arguments) {
        void* params[4] = {};
        int n = 0;
        for (void* a : arguments)
            params[n++] = a;
        const DravikMethod* method = dravik_class_get_method_from_name(klass, name, n);
        EXPECT_NE(method, nullptr) << name;
        DravikObject* exception = nullptr;
        DravikObject* result = method != nullptr ? dravik_runtime_invoke(method, object, n > 0 ? params : nullptr, &exception) : nullptr;
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    };
    // A missing result becomes -1, which no expected size equals, so a failed call shows up as a
    // failed expectation instead of a null dereference.
    auto unboxFloat = [](DravikObject* boxed) { return boxed != nullptr ? *static_cast<float*>(dravik_object_unbox(boxed)) : -1.0f; };
    auto unboxVector = [](DravikObject* boxed) {
        return boxed != nullptr ? *static_cast<Vector2Script*>(dravik_object_unbox(boxed)) : Vector2Script{-1.0f, -1.0f};
    };

    float size = 10.0f;
    Vector2Script margin = kWide;
    bool ignoreAutoSizing = true;
    // The method is looked up on the base class and invoked as found, so the override in the test
    // subclass, which does the counting, is bypassed.
    EXPECT_FLOAT_EQ(unboxVector(invoke(base, "CalculatePreferredValues", {&size, &margin, &ignoreAutoSizing})).x, 30.01f);
    EXPECT_EQ(MeasuringCalls(), 0) << "the base's own slot, not the test's";

    EXPECT_FLOAT_EQ(unboxFloat(invoke(base, "get_preferredWidth", {})), 30.01f);
    float width = 15.0f, height = 100.0f;
    const Vector2Script atSize = unboxVector(invoke(base, "GetPreferredValues", {&width, &height}));
    const Vector2Script direct = TextGetPreferredValues(text, width, height);
    EXPECT_FLOAT_EQ(atSize.x, direct.x);
    EXPECT_FLOAT_EQ(atSize.y, direct.y);
    DravikString* other = dravik_string_new("abcdef");
    EXPECT_FLOAT_EQ(unboxVector(invoke(base, "GetPreferredValues", {other})).x, 60.01f);
    EXPECT_GT(MeasuringCalls(), 0) << "the queries go through the virtual slot";
}

// The second read comes from the cache, so the counter stays at 1 until the dirty flag is set
// again. A query at a given size is separate: it neither clears the flag nor overwrites the cached
// 30.01.
TEST_F(SizeQueries, PreferredWidthIsMeasuredOnceUntilMarkedDirty)
{
    TextScript* text = NewText(u"abc");
    EXPECT_FLOAT_EQ(TextPreferredWidth(text), 30.01f);
    EXPECT_FLOAT_EQ(TextPreferredWidth(text), 30.01f);
    EXPECT_EQ(MeasuringCalls(), 1);
    EXPECT_EQ(LastMeasuringMargin().x, 2147483648.0f);
    text->m_isPreferredWidthDirty = true;
    TextPreferredWidth(text);
    EXPECT_EQ(MeasuringCalls(), 2);
    // At a size: flags and caches stay.
    text->m_isPreferredWidthDirty = true;
    TextGetPreferredValues(text, 15.0f, 100.0f);
    EXPECT_TRUE(text->m_isPreferredWidthDirty);
    EXPECT_FLOAT_EQ(text->m_preferredWidth, 30.01f);
}

TEST_F(SizeQueries, HeightWithoutAMarginWidthMeasuresAt32767AndNoSettingsGiveZero)
{
    TextScript* text = NewText(u"abc");
    // With no margin width to measure against, the query falls back to 32767 in both directions.
    text->m_marginWidth = 0.0f;
    EXPECT_FLOAT_EQ(TextGetPreferredHeight(text), 10.01f);
    EXPECT_EQ(LastMeasuringMargin().x, 32767.0f);
    EXPECT_EQ(LastMeasuringMargin().y, 32767.0f);
    EXPECT_FALSE(text->m_isPreferredHeightDirty);

    SCV_Settings::SetInstance(nullptr);
    ResetMeasuringCalls();
    // Marking the width dirty rules out a cached answer, and the counter was reset above, so the
    // zeros and the count of 0 show that missing settings end the query before any measuring.
    text->m_isPreferredWidthDirty = true;
    EXPECT_EQ(TextPreferredWidth(text), 0.0f);
    EXPECT_EQ(TextGetPreferredHeight(text), 0.0f);
    EXPECT_EQ(MeasuringCalls(), 0);
}

// Measuring a foreign string overwrites the parsed input of the component, so the query leaves the
// parsing flag set. Without it the next query would measure "abcdef" instead of "abc".
TEST_F(SizeQueries, AnotherTextIsMeasuredInTheBuffersAndTheOwnTextIsParsedAgain)
{
    TextScript* text = NewText(u"abc");
    const Vector2Script other = TextGetPreferredValues(text, dravik_string_new("abcdef"));
    EXPECT_FLOAT_EQ(other.x, 60.01f);
    EXPECT_TRUE(text->m_isInputParsingRequired);
    EXPECT_FLOAT_EQ(TextGetPreferredValues(text, dravik_string_new("abcdef"), 35.0f, 100.0f).x, 60.01f) << "no wrapping";
    // The next query parses the component's own text first.
    const Vector2Script own = TextGetPreferredValues(text);
    EXPECT_FLOAT_EQ(own.x, 30.01f);
    EXPECT_FALSE(text->m_isInputParsingRequired);
}

TEST_F(SizeQueries, BoundsSpanTheSelectedCharactersAndStayInvertedWithNone)
{
    TextScript* text = NewText(u"abcd");
    SCV_TextInfo& info = TextStateOf(text)->textInfo;
    info.characterCount = 0;
    const Vector2Script nothing = TextGetRenderedValues(text);
    // With no characters the bounds keep their starting values, minimum at 2 to the power 31 and
    // maximum at its negative, so the size is minus 2 to the power 32.
    EXPECT_EQ(nothing.x, -4294967296.0f);
    EXPECT_EQ(nothing.y, -4294967296.0f);
    EXPECT_EQ(TextGetTextBounds(text).m_Center.x, 0.0f);

    info.characterCount = 4;
    for (int32_t i = 0; i < 4; ++i)
    {
        SCV_CharacterInfo& c = info.characterInfo[i];
        c.origin = 10.0f * i;
        c.xAdvance = 10.0f * i + 10.0f;
        c.descender = -2.0f - i;
        c.ascender = 8.0f;
        c.isVisible = i != 1;
        c.lineNumber = i / 2;
    }
    const BoundsScript all = TextGetTextBounds(text);
    EXPECT_FLOAT_EQ(all.m_Center.x, 20.0f);
    // Extents are half sizes, hence the doubling. The height of 13 runs from the ascender 8 down
    // to -5, the descender of index 3.
    EXPECT_FLOAT_EQ(all.m_Extents.x * 2.0f, 40.0f);
    EXPECT_FLOAT_EQ(all.m_Extents.y * 2.0f, 13.0f);
    EXPECT_FLOAT_EQ(TextGetRenderedValues(text, false).y, 13.0f) << "the invisible one counts too";

    text->m_maxVisibleCharacters = 2;
    // A high line limit leaves the character limit as the only one at work; further down the roles
    // are swapped. Indices 0 and 2 then span 0 to 30, and 8 down to -4 gives 12.
    text->m_maxVisibleLines = 100;
    const Vector2Script firstThree = TextGetRenderedValues(text, true);
    EXPECT_FLOAT_EQ(firstThree.x, 30.0f) << "0 and 2: index 2 is not above the limit";
    EXPECT_FLOAT_EQ(firstThree.y, 12.0f);
    text->m_maxVisibleCharacters = 100;
    text->m_maxVisibleLines = 0;
    EXPECT_FLOAT_EQ(TextGetRenderedValues(text, true).x, 10.0f) << "line 0 only";

    info.characterCount = static_cast<int32_t>(info.characterInfo.size()) + 1;
    EXPECT_EQ(TextGetTextBounds(text).m_Extents.x, 0.0f) << "a count past the records: zero bounds";
}
} // namespace
