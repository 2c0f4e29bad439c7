// The markup tag parser over a layout state: bare colours, numbers with
// their units, styles and their counters, keywords, and suspended parsing.
#include "Scripts/RichText/Markup/MarkupParser.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Runtime/Containers/hash_map.h"
#include "Scripts/RichText/Markup/MarkupAssets.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Scrivo;

namespace
{
// Makes a 16-element managed array of a core library class, used as the storage behind a tag
// stack. The class must have the same element size as the stack's type.
DravikArray* NewArray(const char* nameSpace, const char* name)
{
    return dravik_array_new(dravik_class_from_name(dravik_get_corlib(), nameSpace, name), 16);
}

DravikArray* NewColorArray()
{
    return dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 16);
}

// Each test gets a new state, but the tags within a test share it. The assertions therefore depend
// on order: a closing tag returns to whatever the earlier tags left on the stack.
struct Parser : ::testing::Test
{
    SCV_MarkupState state;

    void SetUp() override
    {
        state.m_fontWeightStack = SCV_XmlTagStack<int32_t>(NewArray("System", "Int32"));
        state.m_lineAlignmentStack = SCV_XmlTagStack<int32_t>(NewArray("System", "Int32"));
        state.m_sizeStack = SCV_XmlTagStack<float>(NewArray("System", "Single"));
        state.m_indentStack = SCV_XmlTagStack<float>(NewArray("System", "Single"));
        state.m_baselineOffsetStack = SCV_XmlTagStack<float>(NewArray("System", "Single"));
        // Colour32 is four bytes: an int array holds it.
        state.m_colorStack = SCV_XmlTagStack<Color32Script>(NewColorArray());
        state.m_underlineColorStack = SCV_XmlTagStack<Color32Script>(NewColorArray());
        state.m_strikethroughColorStack = SCV_XmlTagStack<Color32Script>(NewColorArray());
        state.m_highlightColorStack = SCV_XmlTagStack<Color32Script>(NewColorArray());
        // The defaults are the bottom entries that closing tags fall back to, so they are set
        // after the stacks have their arrays. The weight 400 is what the last </b> restores.
        state.m_fontWeightStack.SetDefault(400);
        // Takes the font size as it stands here. A test that changes m_fontSize later does not
        // change this bottom entry.
        state.m_sizeStack.SetDefault(state.m_fontSize);
        state.m_colorStack.SetDefault(state.m_markupColor);
        state.m_lineAlignmentStack.SetDefault(kLineAlignLeft);
        state.m_fontStyleStack.Clear();
    }

    // Parses the tag opening text (which starts with the opener).
    bool Tag(std::u16string_view text, int32_t* endIndex = nullptr)
    {
        std::vector<int32_t> points(text.begin(), text.end());
        // The zero ends the text and is counted in the size passed on, so a tag without '>' still
        // meets an end.
        points.push_back(0);
        int32_t end = -1;
        // Parsing starts at index 1, just after the '<', so the indices the parser reports count
        // from the opener at 0.
        const bool ok = ValidateHtmlTag(state, points.data(), static_cast<int32_t>(points.size()), 1, end);
        if (endIndex != nullptr)
            *endIndex = end;
        return ok;
    }
};

bool SameColor(Color32Script c, int r, int g, int b, int a)
{
    return c.r == r && c.g == g && c.b == b && c.a == a;
}
} // namespace

TEST_F(Parser, BareColoursByLength)
{
    // In the short forms each digit is doubled: F gives FF, 255, and 8 gives 88, 136. A fourth
    // digit is the alpha, and without it the alpha is 255.
    EXPECT_TRUE(Tag(u"<#F80>"));
    EXPECT_TRUE(SameColor(state.m_markupColor, 255, 136, 0, 255));
    EXPECT_TRUE(Tag(u"<#F808>"));
    EXPECT_TRUE(SameColor(state.m_markupColor, 255, 136, 0, 136));
    // The long forms take digits in pairs, so 80 is 128 here where the single 8 above was 136.
    EXPECT_TRUE(Tag(u"<#FF8000>"));
    EXPECT_TRUE(SameColor(state.m_markupColor, 255, 128, 0, 255));
    EXPECT_TRUE(Tag(u"<#FF800080>"));
    EXPECT_TRUE(SameColor(state.m_markupColor, 255, 128, 0, 128));
    // Five digits fit none of the forms. The tag is rejected and pushes nothing, which the next
    // closing tag confirms.
    EXPECT_FALSE(Tag(u"<#FF800>"));
    // Drops #FF800080 and uncovers #FF8000, so the alpha goes from 128 back to 255.
    EXPECT_TRUE(Tag(u"</color>"));
    EXPECT_TRUE(SameColor(state.m_markupColor, 255, 128, 0, 255));

    EXPECT_TRUE(Tag(u"<color=#00FF00>"));
    EXPECT_TRUE(SameColor(state.m_markupColor, 0, 255, 0, 255));
    EXPECT_TRUE(Tag(u"<color=orange>"));
    EXPECT_TRUE(SameColor(state.m_markupColor, 255, 128, 0, 255));
    EXPECT_FALSE(Tag(u"<color=mauve>"));
    // Changes the alpha alone and needs two hex digits, so the single digit below is rejected.
    EXPECT_TRUE(Tag(u"<alpha=#40>"));
    EXPECT_EQ(state.m_markupColor.a, 0x40);
    EXPECT_FALSE(Tag(u"<alpha=#4>"));
}

TEST_F(Parser, SizesAndUnits)
{
    state.m_fontSize = 20.0f;
    // A signed number is an offset from m_fontSize: 20 + 10 = 30. The next tag gives 20 - 5 = 15,
    // not 25, because the current size plays no part.
    EXPECT_TRUE(Tag(u"<size=+10>"));
    EXPECT_FLOAT_EQ(state.m_currentFontSize, 30.0f);
    EXPECT_TRUE(Tag(u"<size=-5>"));
    EXPECT_FLOAT_EQ(state.m_currentFontSize, 15.0f);
    EXPECT_TRUE(Tag(u"<size=10>"));
    EXPECT_FLOAT_EQ(state.m_currentFontSize, 10.0f);
    // Percent and em are also measured from m_fontSize, 20 * 2 = 40 for both, although the current
    // size is 10 before the first and 40 before the second.
    EXPECT_TRUE(Tag(u"<size=200%>"));
    EXPECT_FLOAT_EQ(state.m_currentFontSize, 40.0f);
    EXPECT_TRUE(Tag(u"<size=2em>"));
    EXPECT_FLOAT_EQ(state.m_currentFontSize, 40.0f);
    EXPECT_TRUE(Tag(u"</size>"));
    EXPECT_FLOAT_EQ(state.m_currentFontSize, 40.0f); // the 200% entry, now on top
    // No '=' leaves the value unset: no number, rejected.
    EXPECT_FALSE(Tag(u"<size>"));

    state.m_marginWidth = 200.0f;
    // Half of the margin width of 200. The em unit is refused for this tag.
    EXPECT_TRUE(Tag(u"<width=50%>"));
    EXPECT_FLOAT_EQ(state.m_width, 100.0f);
    EXPECT_FALSE(Tag(u"<width=2em>"));
    EXPECT_TRUE(Tag(u"<margin=10%>"));
    EXPECT_FLOAT_EQ(state.m_marginLeft, 10.0f); // of the width left by <width>
    // The tag is accepted, but the right margin reads 0, not -4.
    EXPECT_TRUE(Tag(u"<margin=-4>"));
    EXPECT_FLOAT_EQ(state.m_marginRight, 0.0f);
    EXPECT_FALSE(Tag(u"<cspace=10%>"));
    // Each <space> adds to the pen position, so two of them give 5 + 5 = 10.
    EXPECT_TRUE(Tag(u"<space=5>"));
    EXPECT_TRUE(Tag(u"<space=5>"));
    EXPECT_FLOAT_EQ(state.m_xAdvance, 10.0f);
    EXPECT_FALSE(Tag(u"<line-height=0>"));
}

TEST_F(Parser, StylesNestAndUserStylesGuardTheirClose)
{
    // Bold is counted, and tag names ignore case: <b> and <B> bring the count to two.
    EXPECT_TRUE(Tag(u"<b>"));
    EXPECT_TRUE(Tag(u"<B>"));
    EXPECT_EQ(state.m_currentFontWeight, 700);
    // One bold is still open after this close, so the flag stays. The second close clears it and
    // brings the weight back to 400.
    EXPECT_TRUE(Tag(u"</b>"));
    EXPECT_NE(state.m_currentFontStyle & kFontStyleBold, 0);
    EXPECT_TRUE(Tag(u"</B>"));
    EXPECT_EQ(state.m_currentFontStyle & kFontStyleBold, 0);
    EXPECT_EQ(state.m_currentFontWeight, 400);
    // A close with nothing open is still taken as a tag and leaves bold off.
    EXPECT_TRUE(Tag(u"</b>"));
    EXPECT_EQ(state.m_currentFontStyle & kFontStyleBold, 0);

    // Flags without a counter close at once.
    EXPECT_TRUE(Tag(u"<lowercase>"));
    EXPECT_TRUE(Tag(u"<lowercase>"));
    // One close is enough after two opens, in contrast to bold above.
    EXPECT_TRUE(Tag(u"</lowercase>"));
    EXPECT_EQ(state.m_currentFontStyle & kFontStyleLowerCase, 0);

    // Underline is set here in the base style as well as in the current one. A closing tag does
    // not remove a style that the base style asks for.
    state.m_fontStyle = kFontStyleUnderline;
    state.m_currentFontStyle = kFontStyleUnderline;
    EXPECT_TRUE(Tag(u"</u>"));
    EXPECT_NE(state.m_currentFontStyle & kFontStyleUnderline, 0);

    EXPECT_TRUE(Tag(u"<font-weight=300>"));
    EXPECT_EQ(state.m_currentFontWeight, 300);
    // Weight 700 also turns on the bold flag.
    EXPECT_TRUE(Tag(u"<font-weight=700>"));
    EXPECT_NE(state.m_currentFontStyle & kFontStyleBold, 0);
    // 1000 is accepted as a tag, so its text is not shown, but the weight stays at 700. With no
    // value at all the tag is rejected.
    EXPECT_TRUE(Tag(u"<font-weight=1000>"));
    EXPECT_EQ(state.m_currentFontWeight, 700);
    EXPECT_FALSE(Tag(u"<font-weight>"));

    EXPECT_TRUE(Tag(u"<mark=#FF000080>"));
    EXPECT_TRUE(SameColor(state.m_highlightColor, 255, 0, 0, 128));
    state.m_markupColor.a = 64;
    // Six digits would give alpha 255, but the text's alpha of 64 is what the strikethrough colour
    // gets.
    EXPECT_TRUE(Tag(u"<s color=#00FF00>"));
    EXPECT_TRUE(SameColor(state.m_strikethroughColor, 0, 255, 0, 64));
}

TEST_F(Parser, KeywordsSuspensionAndPages)
{
    EXPECT_TRUE(Tag(u"<align=center>"));
    EXPECT_EQ(state.m_lineAlignment, kLineAlignCenter);
    // Quotes around the value make no difference.
    EXPECT_TRUE(Tag(u"<align=\"right\">"));
    EXPECT_EQ(state.m_lineAlignment, kLineAlignRight);
    EXPECT_FALSE(Tag(u"<align=middle>"));
    // Removes "right" and returns to "center", which also shows that the rejected "middle" pushed
    // nothing.
    EXPECT_TRUE(Tag(u"</align>"));
    EXPECT_EQ(state.m_lineAlignment, kLineAlignCenter);

    // From here tags are refused, bare colours included, until the closing tag, which is matched
    // without regard to case. A stray </noparse> afterwards is still consumed.
    EXPECT_TRUE(Tag(u"<noparse>"));
    EXPECT_FALSE(Tag(u"<b>"));
    EXPECT_FALSE(Tag(u"<#FFF>"));
    EXPECT_TRUE(Tag(u"</NOPARSE>"));
    EXPECT_TRUE(Tag(u"<b>"));
    EXPECT_TRUE(Tag(u"</noparse>"));

    // Outside page overflow the tag is consumed without effect, so the number stays 0 until the
    // mode is set below.
    EXPECT_TRUE(Tag(u"<page>"));
    EXPECT_EQ(state.m_pageNumber, 0);
    state.m_overflowMode = kOverflowPage;
    EXPECT_TRUE(Tag(u"<page>"));
    EXPECT_EQ(state.m_pageNumber, 1);
    EXPECT_TRUE(state.m_isNewPage);

    EXPECT_TRUE(Tag(u"<rotate=90>"));
    EXPECT_TRUE(state.m_isCharacterMatrixSet);
    // Element 1 holds the sine of the angle, 1 for 90 degrees. The tolerance covers the rounding
    // of the conversion to radians.
    EXPECT_NEAR(state.m_characterMatrix.m[1], 1.0f, 1e-6f);
    EXPECT_TRUE(Tag(u"</rotate>"));
    EXPECT_FALSE(state.m_isCharacterMatrixSet);

    // Unknown names, and a closer never reached.
    int32_t end = -1;
    // An unknown name still reports where the tag ends: in <blink> the '>' is at index 6.
    EXPECT_FALSE(Tag(u"<blink>", &end));
    EXPECT_EQ(end, 6);
    // No '>' comes before the closing zero, so the end index is 1, where parsing began.
    EXPECT_FALSE(Tag(u"<b", &end));
    EXPECT_EQ(end, 1);
}

namespace
{
// Built and registered on first use, then shared by the tests below. It is not deleted, because
// the registry goes on holding its address.
SCV_SpriteAsset& Icons()
{
    static SCV_SpriteAsset* icons = [] {
        auto* asset = new SCV_SpriteAsset();
        asset->spriteInfoList.resize_initialized(3);
        const char* names[] = {"wind", "rain", "sun"};
        for (int i = 0; i < 3; ++i)
        {
            asset->spriteInfoList[i].name = names[i];
            // Sprites are matched by hash, so the stored value must come from the same function
            // that hashes the values in tags.
            asset->spriteInfoList[i].hashCode = MarkupValueHash(std::u16string(names[i], names[i] + std::strlen(names[i])));
        }
        MaterialReferenceManager::AddSpriteAsset(MarkupValueHash(u"icons"), asset);
        return asset;
    }();
    return *icons;
}
} // namespace

TEST_F(Parser, SpritesStayInsideTheirList)
{
    state.m_spriteAsset = &Icons();
    // Three sprites make 2 the last valid index. 3 and the negative numbers are rejected, not
    // clamped.
    EXPECT_TRUE(Tag(u"<sprite=2>"));
    EXPECT_EQ(state.m_spriteIndex, 2);
    EXPECT_EQ(state.m_textElementType, kTextElementSprite);
    EXPECT_FALSE(Tag(u"<sprite=3>"));
    EXPECT_FALSE(Tag(u"<sprite=-1>"));
    EXPECT_FALSE(Tag(u"<sprite=-2>"));
    EXPECT_FALSE(Tag(u"<sprite>")); // no index chosen
    EXPECT_TRUE(Tag(u"<sprite index=1 tint=1>"));
    EXPECT_EQ(state.m_spriteIndex, 1);
    EXPECT_TRUE(state.m_tintSprite);
    EXPECT_FALSE(Tag(u"<sprite index=7>"));
    // The name is resolved to its index, 2 for "sun", and a name the asset lacks rejects the tag.
    EXPECT_TRUE(Tag(u"<sprite name=\"sun\" color=#FF000080>"));
    EXPECT_EQ(state.m_spriteIndex, 2);
    EXPECT_TRUE(SameColor(state.m_spriteColor, 255, 0, 0, 128));
    EXPECT_FALSE(Tag(u"<sprite name=\"snow\">"));
    // An attribute the sprite tag does not know rejects all of it, even though index 1 is valid.
    EXPECT_FALSE(Tag(u"<sprite=1 size=3>"));

    // A named sprite asset found in the registry; names that could leave the
    // sprite folder are never loaded.
    state.m_spriteAsset = nullptr;
    // With no asset on the state, the name has to be resolved through the registry, where the call
    // to Icons() above put it.
    EXPECT_TRUE(Tag(u"<sprite=\"icons\" index=0>"));
    EXPECT_EQ(state.m_currentSpriteAsset, &Icons());
    EXPECT_FALSE(Tag(u"<sprite=\"../icons\" index=0>"));
}

TEST_F(Parser, SpriteAnimationsTakeThreeNumbersAndStartOnlyInLayout)
{
    state.m_spriteAsset = &Icons();
    SCV_SpriteAnimator animator;
    state.m_spriteAnimator = &animator;
    // The value must be exactly three numbers: first sprite, last sprite and frame rate. Two or
    // four reject the tag, and so does a first sprite of 3, which is past the list.
    EXPECT_FALSE(Tag(u"<sprite anim=\"0,2\">"));
    EXPECT_FALSE(Tag(u"<sprite anim=\"0,2,10,4\">"));
    EXPECT_FALSE(Tag(u"<sprite anim=\"3,2,10\">"));
    EXPECT_TRUE(Tag(u"<sprite anim=\"0,2,10\">"));
    EXPECT_EQ(animator.AnimationCount(), 0); // the sizing pass starts nothing
    state.m_isParsingText = true;
    // The character count becomes the key of the run, so the animation is found under 4 below.
    state.m_characterCount = 4;
    // Blanks after the commas are allowed. A last sprite of 3 is brought down to 2, while a first
    // sprite out of range would have been refused.
    EXPECT_TRUE(Tag(u"<sprite anim=\"1, 3, 12\">"));
    ASSERT_EQ(animator.AnimationCount(), 1);
    EXPECT_EQ(animator.AnimationAt(4)->start, 1);
    EXPECT_EQ(animator.AnimationAt(4)->end, 2); // clamped to the last sprite
    EXPECT_EQ(animator.AnimationAt(4)->framerate, 12);
}

TEST(SpriteAnimator, RunsStayInsideTheSpriteList)
{
    SCV_SpriteAnimator animator;
    // The last sprite, 3, is clamped to 2 in a list of three.
    EXPECT_TRUE(animator.DoSpriteAnimation(0, &Icons(), 0, 3, 10));
    EXPECT_EQ(animator.AnimationAt(0)->end, 2);
    EXPECT_FALSE(animator.DoSpriteAnimation(0, &Icons(), 0, 1, 10)); // one run per character
    // Refused in turn: a start below zero, a start past the list, an end before its start, and no
    // sprite asset.
    EXPECT_FALSE(animator.DoSpriteAnimation(1, &Icons(), -1, 2, 10));
    EXPECT_FALSE(animator.DoSpriteAnimation(2, &Icons(), 3, 5, 10));
    EXPECT_FALSE(animator.DoSpriteAnimation(3, &Icons(), 2, 1, 10));
    EXPECT_FALSE(animator.DoSpriteAnimation(4, nullptr, 0, 1, 10));
    // A run of a single sprite is valid. The count of two covers characters 0 and 5, so the
    // refused calls left nothing behind.
    EXPECT_TRUE(animator.DoSpriteAnimation(5, &Icons(), 2, 2, 10));
    EXPECT_EQ(animator.AnimationCount(), 2);
    animator.StopAllAnimations();
    EXPECT_EQ(animator.AnimationCount(), 0);
}

TEST(MarkupAssets, OnlyPlainNamesInsideTheFolderAreSafe)
{
    EXPECT_TRUE(IsSafeAssetName(u"Icons"));
    // Subfolders, blanks and single dots are allowed. What is refused is "..", a backslash, a
    // leading slash and control characters.
    EXPECT_TRUE(IsSafeAssetName(u"Weather/Icons 2"));
    EXPECT_TRUE(IsSafeAssetName(u"a.b"));
    EXPECT_FALSE(IsSafeAssetName(u"../Secret"));
    EXPECT_FALSE(IsSafeAssetName(u"a/../../b"));
    EXPECT_FALSE(IsSafeAssetName(u"a\\b"));
    EXPECT_FALSE(IsSafeAssetName(u"/etc/passwd"));
    EXPECT_FALSE(IsSafeAssetName(u"a\nb"));
    // The length is given because the constructor would otherwise stop at the zero and test just
    // "a".
    EXPECT_FALSE(IsSafeAssetName(std::u16string(u"a\0b", 3)));
}

TEST_F(Parser, LinksAreRecordedOnlyWhileLayingOut)
{
    SCV_TextInfo info;
    state.m_textInfo = &info;
    state.m_textComponent = &info;
    // The tag is consumed in each pass, but a record is written only with m_isParsingText set and
    // m_isCalculatingPreferredValues clear.
    EXPECT_TRUE(Tag(u"<link=\"a\">"));
    EXPECT_TRUE(info.linkInfo.empty());
    state.m_isParsingText = true;
    state.m_isCalculatingPreferredValues = true;
    EXPECT_TRUE(Tag(u"<link=\"a\">"));
    EXPECT_TRUE(info.linkInfo.empty());
    state.m_isCalculatingPreferredValues = false;

    // Two starts write the same record; the count moves at the end.
    state.m_characterCount = 2;
    // linkCount is the slot being written. It is still 0 at the next start, so "id" at character 3
    // replaces "first" at character 2.
    EXPECT_TRUE(Tag(u"<link=\"first\">"));
    state.m_characterCount = 3;
    EXPECT_TRUE(Tag(u"<link=\"id\">"));
    EXPECT_EQ(info.linkCount, 0);
    ASSERT_EQ(info.linkInfo.size(), 1u);
    state.m_characterCount = 7;
    // The end fixes the length from the character count, 7 - 3 = 4, and moves linkCount on to the
    // next slot.
    EXPECT_TRUE(Tag(u"</link>"));
    EXPECT_EQ(info.linkCount, 1);
    const SCV_LinkInfo& link = info.linkInfo[0];
    EXPECT_EQ(link.GetLinkID(), u"id");
    EXPECT_EQ(link.hashCode, MarkupValueHash(u"id"));
    EXPECT_EQ(link.linkTextfirstCharacterIndex, 3);
    EXPECT_EQ(link.linkTextLength, 4);
    // Parsing starts at 1, and the six characters of link=" come before the id.
    EXPECT_EQ(link.linkIdFirstCharacterIndex, 1 + 6);
    // An end without room for a record changes nothing.
    EXPECT_TRUE(Tag(u"</link>"));
    EXPECT_EQ(info.linkCount, 1);
    // linkCount is 1 and the list has one record, so this start grows the list to two.
    EXPECT_TRUE(Tag(u"<link=\"b\">"));
    EXPECT_EQ(info.linkInfo.size(), 2u);
}

TEST_F(Parser, FontAndMaterialTagsKeepTheirSlotsNested)
{
    // Static because the registry keeps the address of "other" after the test ends. "primary"
    // stands for the text's own font in slot 0.
    static SCV_FontAsset primary;
    static SCV_FontAsset other;
    other.hashCode = MarkupValueHash(u"Other");
    MaterialReferenceManager::AddFontAsset(&other);
    MaterialReference references[4];
    references[0].fontAsset = &primary;
    core::hash_map<int32_t, int32_t> lookup(kMemTempAlloc);
    state.m_materialReferences = references;
    state.m_materialReferenceIndexLookup = &lookup;
    state.m_materialReferenceStack.SetDefault(references[0]);
    // Starts on the other font so that the switch made by <font=default> can be seen.
    state.m_currentFontAsset = &other;

    // "default" selects slot 0 of the references, and with it the primary font and material index
    // 0.
    EXPECT_TRUE(Tag(u"<font=default>"));
    EXPECT_EQ(state.m_currentFontAsset, &primary);
    EXPECT_EQ(state.m_currentMaterialIndex, 0);
    state.m_currentFontAsset = &other;
    EXPECT_TRUE(Tag(u"<material=\"Default\">"));
    EXPECT_EQ(state.m_currentFontAsset, &other); // a material tag keeps the font
    EXPECT_TRUE(Tag(u"</material>"));
    // Uncovers the default reference at the bottom of the stack, so the font set by hand above
    // gives way to the primary one.
    EXPECT_TRUE(Tag(u"</font>"));
    EXPECT_EQ(state.m_currentFontAsset, &primary);

    // A registered asset with an attribute that is no material rejects; names
    // that could leave the font folder load nothing.
    const int32_t loads = FontAssetResourceLoads();
    // The asset is registered, so it is the size attribute that causes the rejection.
    EXPECT_FALSE(Tag(u"<font=\"Other\" size=3>"));
    EXPECT_FALSE(Tag(u"<font=\"../Other\">"));
    EXPECT_FALSE(Tag(u"<font=\"a\\b\">"));
    EXPECT_FALSE(Tag(u"<material=\"/abs\">"));
    // The load count has not moved, so the names above were refused before any load was tried.
    EXPECT_EQ(FontAssetResourceLoads(), loads);
    EXPECT_EQ(MaterialResourceLoads(), 0);
}

TEST_F(Parser, GradientTagsTakeRegisteredPresets)
{
    // Static because the registry holds the pointer beyond this test. The preset is registered
    // under the hash of its name.
    static SCV_ColorGradient warm(ColorScript{1, 0.5f, 0, 1});
    MaterialReferenceManager::AddColorGradientPreset(MarkupValueHash(u"Warm"), &warm);
    // The null at the bottom is what </gradient> returns to, meaning no preset.
    state.m_colorGradientStack.SetDefault(nullptr);
    EXPECT_TRUE(Tag(u"<gradient=\"Warm\">"));
    EXPECT_EQ(state.m_colorGradientPreset, &warm);
    EXPECT_FALSE(Tag(u"<gradient=\"Cold\">"));
    EXPECT_TRUE(Tag(u"</gradient>"));
    EXPECT_EQ(state.m_colorGradientPreset, nullptr);
}

// The table tags write what they are asked to the log, the width in the
// runtime's own float text; action spans log their ends only while a layout
// is in progress, and the stack closes either way.
TEST_F(Parser, DiagnosticAndActionTagsWriteTheirLogLines)
{
    {
        // The inner block ends this capture before the next one begins.
        LogCapture log;
        // A bare number is logged as pixels, '%' as percent, and a lone 'e' is enough for font
        // units. The table and td tags share the same wording for widths.
        EXPECT_TRUE(Tag(u"<td align=\"right\" width=10>"));
        EXPECT_TRUE(Tag(u"<table width=12.5%>"));
        EXPECT_TRUE(Tag(u"<td width=3e>"));
        const std::string text = log.Text();
        EXPECT_NE(text.find("Table cell alignment: right."), std::string::npos) << text;
        EXPECT_NE(text.find("Table cell width: 10 pixels."), std::string::npos) << text;
        EXPECT_NE(text.find("Table cell width: 12.5 percent."), std::string::npos) << text;
        EXPECT_NE(text.find("Table cell width: 3 font units."), std::string::npos) << text;
    }
    // SetUp gives this stack no storage, so it is made here. Its default of 0 is what the closing
    // tag returns to.
    state.m_actionStack = SCV_XmlTagStack<int32_t>(NewArray("System", "Int32"));
    state.m_actionStack.SetDefault(0);
    {
        LogCapture log;
        EXPECT_TRUE(Tag(u"<action=go>"));
        EXPECT_TRUE(Tag(u"</action>"));
        EXPECT_EQ(log.Text(), "") << "outside a layout pass the tags only keep their stack";
    }
    state.m_isParsingText = true;
    state.m_characterCount = 4;
    LogCapture log;
    // The stack holds the hash of the action's name, and the same number is logged as the ID.
    EXPECT_TRUE(Tag(u"<action=go>"));
    EXPECT_EQ(state.m_actionStack.CurrentItem(), MarkupValueHash(u"go"));
    state.m_characterCount = 9;
    // The closing tag comes before character 9, so the last character of the span is 9 - 1 = 8.
    EXPECT_TRUE(Tag(u"</action>"));
    EXPECT_EQ(state.m_actionStack.CurrentItem(), 0);
    const std::string hash = std::to_string(MarkupValueHash(u"go"));
    EXPECT_NE(log.Text().find("Action ID: [" + hash + "] First character index: 4"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Action ID: [" + hash + "] Last character index: 8"), std::string::npos) << log.Text();
}
