// The markup values, the tag scanner and the tag words.
#include "Scripts/RichText/Markup/MarkupTags.h"
#include "Scripts/RichText/Markup/MarkupValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Scrivo;

namespace
{
// Widens UTF-16 units one for one, so a surrogate pair would stay two entries. The 0 appended at
// the end ends the text for the scanner and is counted in the vector's size.
std::vector<int32_t> CodePoints(std::u16string_view text)
{
    std::vector<int32_t> points(text.begin(), text.end());
    points.push_back(0);
    return points;
}

// Scans the tag after the opener at index 0 of text.
bool Scan(std::u16string_view text, MarkupTagScratch& scratch, int32_t* endIndex = nullptr)
{
    // Has to be a named local: the scanner gets a bare pointer into it.
    const std::vector<int32_t> points = CodePoints(text);
    // Starts at -1, an index the scanner can't give for a real tag, so a stale or unwritten end
    // shows up in a test.
    int32_t end = -1;
    // Scanning starts at 1, just behind the '<'. The count passed includes the terminating 0.
    const bool ok = ScanMarkupTag(points.data(), static_cast<int32_t>(points.size()), 1, end, scratch);
    // Handed out on failure as well, since RejectsWhatIsNoTag checks where a failed scan leaves
    // the index.
    if (endIndex != nullptr)
        *endIndex = end;
    return ok;
}

// Takes the expected channels as int so that literals such as 255 or 0x11 need no narrowing casts.
bool SameColor(Color32Script c, int r, int g, int b, int a)
{
    return c.r == r && c.g == g && c.b == b && c.a == a;
}
} // namespace

TEST(MarkupValues, ColoursByTagCountAndByRange)
{
    // In this form the count picks the layout, and it includes the '#': 4 is #RGB, 5 is #RGBA, 7
    // is #RRGGBB, 9 is #RRGGBBAA. Without alpha digits, alpha is 255.
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#FF8000", 7), 255, 128, 0, 255));
    // A single digit is doubled: F becomes FF (255), 8 becomes 88 (136), 0 stays 0. In the next
    // case the alpha digit A becomes AA (170).
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#F80", 4), 255, 136, 0, 255));
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#F80A", 5), 255, 136, 0, 170));
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#11223344", 9), 0x11, 0x22, 0x33, 0x44));
    // Counts 10 and 13 are the short and long colour behind the six characters of "color=", so the
    // digits are read from further along.
    EXPECT_TRUE(SameColor(HexCharsToColor(u"color=#0F0", 10), 0, 255, 0, 255));
    EXPECT_TRUE(SameColor(HexCharsToColor(u"color=#102030", 13), 0x10, 0x20, 0x30, 255));
    // Counts 6 and 8 match no layout and give opaque white, even though enough characters are
    // present.
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#FF80001", 6), 255, 255, 255, 255));
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#FF800012", 8), 255, 255, 255, 255));
    // A count beyond the characters there is white, not a read past them.
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#F8", 4), 255, 255, 255, 255));
    // Bad digits read as 15.
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#gg00 0", 7), 0xFF, 0, 0xF0, 255));

    // The second form takes a start index and a length, with the '#' at the start index. Lengths 7
    // and 9 are read as RGB and RGBA.
    EXPECT_TRUE(SameColor(HexCharsToColor(u"xx#FF8000", 2, 7), 255, 128, 0, 255));
    EXPECT_TRUE(SameColor(HexCharsToColor(u"x#FF800080", 1, 9), 255, 128, 0, 128));
    // The short #RGB layout belongs to the count form; here length 4 gives white. The next case is
    // white because length 7 runs past the five characters there.
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#F80", 0, 4), 255, 255, 255, 255));
    EXPECT_TRUE(SameColor(HexCharsToColor(u"#FF80", 0, 7), 255, 255, 255, 255));
}

// Characters that are neither digit, point nor comma are passed over rather than ending the
// number, so "1a2" and "1-2" both read as 12. A second point starts again at tenths: "1.2.3" is 1
// + 0.2 + 0.3 = 1.5. The comma is what stops the reading, which lets GetAttributeParameters split
// a list.
TEST(MarkupValues, ConvertToFloatReadsSignsFractionsAndStopsAtCommas)
{
    struct Case
    {
        std::u16string text;
        float value;
        // One past the end when the whole text was read, as 4 for "12.5". After a stop it is the
        // comma's index, as 1 for "3,4", or the index of the space behind the comma, as 2 for "3,
        // 4".
        int32_t lastIndex; // relative to the start
    };
    const Case cases[] = {
        {u"12.5", 12.5f, 4}, {u"-0.25", -0.25f, 5}, {u"+", 0.0f, 1},  {u"1.2.3", 1.5f, 5}, {u"1a2", 12.0f, 3},
        {u"10px", 10.0f, 4}, {u"3, 4", 3.0f, 2},    {u"3,4", 3.0f, 1}, {u"3,", 3.0f, 1},    {u"1-2", 12.0f, 3},
    };
    for (const Case& c : cases)
    {
        // The start is never 0: that is the unset attribute.
        const std::u16string chars = u"=" + c.text;
        int32_t lastIndex = -1;
        const float value = ConvertToFloat(chars, 1, static_cast<int32_t>(c.text.size()), lastIndex);
        EXPECT_FLOAT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
        // The function reports an index into chars, hence the 1 added for the leading '='.
        EXPECT_EQ(lastIndex, 1 + c.lastIndex) << std::string(c.text.begin(), c.text.end());
    }
    int32_t lastIndex = -1;
    // Start 0 gives the no-number constant although "12" is readable there, and the last index is
    // set to 0 rather than left at -1.
    EXPECT_EQ(ConvertToFloat(u"12", 0, 2, lastIndex), kMarkupNoNumber);
    EXPECT_EQ(lastIndex, 0);
    // A range past the characters is cut to them.
    EXPECT_FLOAT_EQ(ConvertToFloat(u"=12", 1, 1000, lastIndex), 12.0f);
    EXPECT_EQ(lastIndex, 3);
}

TEST(MarkupValues, AttributeParametersAreCommaSeparatedAndBounded)
{
    // Reused by the calls below without clearing, so slot 2 still holds 3.0 when the second list
    // is read. The 0.0 expected there shows that the slot was written.
    float parameters[16] = {};
    EXPECT_EQ(GetAttributeParameters(u"=1, 2, 3", 1, 7, parameters, 16), 3);
    EXPECT_FLOAT_EQ(parameters[0], 1.0f);
    EXPECT_FLOAT_EQ(parameters[1], 2.0f);
    EXPECT_FLOAT_EQ(parameters[2], 3.0f);
    // A trailing comma opens one more parameter: "1,2," counts as 1, 2 and an empty third that
    // reads as 0.
    EXPECT_EQ(GetAttributeParameters(u"=1,2,", 1, 4, parameters, 16), 3);
    EXPECT_FLOAT_EQ(parameters[0], 1.0f);
    EXPECT_FLOAT_EQ(parameters[1], 2.0f);
    EXPECT_FLOAT_EQ(parameters[2], 0.0f);
    // A zero length means no parameters at all, not one empty parameter.
    EXPECT_EQ(GetAttributeParameters(u"=1", 1, 0, parameters, 16), 0);

    std::u16string many = u"=";
    for (int i = 0; i < 20; ++i)
        many += u"7,";
    // One slot more than the limit passed in. Twenty values are offered, sixteen may be stored,
    // and the -1 in slot 16 must survive to show that nothing was written behind the limit.
    float bounded[17];
    bounded[16] = -1.0f;
    EXPECT_EQ(GetAttributeParameters(many, 1, static_cast<int32_t>(many.size()) - 1, bounded, 16), 16);
    EXPECT_EQ(bounded[16], -1.0f);
}

// Converting a float to int is undefined in C++ when the truncated value doesn't fit.
// TruncateToInt gives the smallest int32 for those inputs: NaN, infinity, and 3e9, which is above
// 2147483647. Values in range drop their fraction towards zero.
TEST(MarkupValues, TruncationIsDefinedForEveryFloat)
{
    EXPECT_EQ(TruncateToInt(2.9f), 2);
    EXPECT_EQ(TruncateToInt(-2.9f), -2);
    EXPECT_EQ(TruncateToInt(-9999.0f), -9999);
    EXPECT_EQ(TruncateToInt(std::nanf("")), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(TruncateToInt(3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(TruncateToInt(-std::numeric_limits<float>::infinity()), std::numeric_limits<int32_t>::min());
}

// Pins the word constants to literal numbers, so a change to the hashing or to a word's spelling
// shows up here. Upper and lower case forms have constants of their own, for instance 0x42 and
// 0x62 for the first pair.
TEST(MarkupTagWords, EveryWordGivesItsConstant)
{
    using namespace TagWord;
    struct Case
    {
        // The words are signed, while many constants lie above 0x7FFFFFFF. Both sides are
        // therefore compared as uint32_t.
        int32_t word;
        uint32_t constant;
    };
    const Case names[] = {
        {kBoldUpper, 0x42}, {kBold, 0x62}, {kItalicUpper, 0x49}, {kItalic, 0x69}, {kStrikethroughUpper, 0x53}, {kStrikethrough, 0x73},
        {kUnderlineUpper, 0x55}, {kUnderline, 0x75}, {kEndBoldUpper, 0x18B}, {kEndBold, 0x1AB}, {kEndItalicUpper, 0x192}, {kEndItalic, 0x1B2},
        {kEndStrikethroughUpper, 0x19C}, {kEndStrikethrough, 0x1BC}, {kEndUnderlineUpper, 0x19E}, {kEndUnderline, 0x1BE},
        {kEndAnchor, 0x1AA}, {kEndTableUpper, 0xF878F}, {kEndTable, 0x10E5AF}, {kTableDataUpper, 0x290}, {kTableData, 0x390},
        {kTableHeaderUpper, 0x294}, {kTableRowUpper, 0x29E}, {kTableHeader, 0x394}, {kTableRow, 0x39E},
        {kEndTableDataUpper, 0xB8F}, {kEndTableHeaderUpper, 0xB93}, {kEndTableRowUpper, 0xB9D},
        {kEndTableData, 0xC8F}, {kEndTableHeader, 0xC93}, {kEndTableRow, 0xC9D},
        {kPositionUpper, 0x11CC}, {kPosition, 0x18EC}, {kSubscriptUpper, 0x1278}, {kSubscript, 0x1998},
        {kSuperscriptUpper, 0x1286}, {kSuperscript, 0x19A6}, {kEndPositionUpper, 0x50C5}, {kEndPosition, 0x57E5},
        {kEndSubscriptUpper, 0x5171}, {kEndSubscript, 0x5891}, {kEndSuperscriptUpper, 0x517F}, {kEndSuperscript, 0x589F},
        {kFontUpper, 0x6F5F}, {kFont, 0xA15F}, {kMarkUpper, 0x7625}, {kMark, 0xA825}, {kLinkUpper, 0x763A}, {kLink, 0xA83A},
        {kNoBreakUpper, 0x79C1}, {kNoBreak, 0xABC1}, {kPageUpper, 0x79D7}, {kPage, 0xABD7}, {kSizeUpper, 0x7FE9}, {kSize, 0xB1E9},
        {kEndFontUpper, 0x2282E}, {kEndFont, 0x25A2E}, {kEndMarkUpper, 0x22EF4}, {kEndMark, 0x260F4},
        {kEndLinkUpper, 0x22F09}, {kEndLink, 0x26109}, {kEndNoBreakUpper, 0x23290}, {kEndNoBreak, 0x26490},
        {kEndSizeUpper, 0x238B8}, {kEndSize, 0x26AB8}, {kAlignUpper, 0x2D7AD}, {kAlign, 0x435CD}, {kAlphaUpper, 0x2D8FE}, {kAlpha, 0x4371E},
        {kColorUpper, 0x2EF43}, {kColor, 0x44D63}, {kScaleUpper, 0x37302}, {kScale, 0x4D122}, {kTableUpper, 0x379E6}, {kTable, 0x4D806},
        {kSpaceUpper, 0x3842E}, {kSpace, 0x4E24E}, {kWidthUpper, 0x3A15E}, {kWidth, 0x4FF7E},
        {kEndAlignUpper, 0xEE556}, {kEndAlign, 0x104376}, {kEndColorUpper, 0xEFCEC}, {kEndColor, 0x105B0C},
        {kEndScaleUpper, 0xF80AB}, {kEndScale, 0x10DECB}, {kEndRotateUpper, 0x6CCB9A}, {kEndRotate, 0x765E9A},
        {kEndWidthUpper, 0xFAF07}, {kEndWidth, 0x110D27}, {kActionUpper, 0x13A0C6}, {kAction, 0x1D33C6},
        {kCharacterSpaceUpper, 0x14B2E3}, {kCharacterSpace, 0x1E45E3}, {kIndentUpper, 0x15FEF4}, {kIndent, 0x1F91F4},
        {kMarginUpper, 0x169E9E}, {kMargin, 0x20319E}, {kMonoSpaceUpper, 0x174369}, {kMonoSpace, 0x20D669},
        {kRotateUpper, 0x186BFB}, {kRotate, 0x21FEFB}, {kSpriteUpper, 0x18B5DD}, {kSprite, 0x2248DD},
        {kEndActionUpper, 0x680065}, {kEndAction, 0x719365}, {kEndCharacterSpaceUpper, 0x691282}, {kEndCharacterSpace, 0x72A582},
        {kEndIndentUpper, 0x6A5E93}, {kEndIndent, 0x73F193}, {kEndMarginUpper, 0x6AFE3D}, {kEndMargin, 0x74913D},
        {kEndMonoSpaceUpper, 0x6BA308}, {kEndMonoSpace, 0x753608},
        {kAllCapsUpper, 0x8B5EEA}, {kAllCaps, 0xCE640A}, {kUpperCaseUpper, 0x21C6F46A}, {kUpperCase, 0x2E9AF08A},
        {kNoParseUpper, 0xA3A05A}, {kNoParse, 0xE6A57A}, {kVerticalOffsetUpper, 0xB1A5A9}, {kVerticalOffset, 0xF4AAC9},
        {kEndAllCapsUpper, 0x2D9FC43}, {kEndAllCaps, 0x31D0163}, {kEndUpperCaseUpper, 0x92D31273}, {kEndUpperCase, 0x9FA70E93},
        {kEndNoParseUpper, 0x2F23DB3}, {kEndNoParse, 0x33542D3}, {kEndVerticalOffsetUpper, 0x3004302}, {kEndVerticalOffset, 0x3434822},
        {kGradientUpper, 0x4230398}, {kGradient, 0x5F82798}, {kMaterialUpper, 0x454D9F7}, {kMaterial, 0x629FDF7},
        {kEndGradientUpper, 0x14495107}, {kEndGradient, 0x161E7507}, {kEndMaterialUpper, 0x147B2766}, {kEndMaterial, 0x16504B66},
        {kEndWeightUpper, 0x1B40B577}, {kEndWeight, 0x8F9A8677}, {kLowerCaseUpper, 0x1EAF47A1}, {kLowerCase, 0x2B8343C1},
        {kSmallCapsUpper, 0x20D7F9C8}, {kSmallCaps, 0x2DABF5E8}, {kMarginLeft, 0x419BC966}, {kMarginLeftUpper, 0xCD09B266},
        {kLineHeight, 0x421F5578}, {kLineHeightUpper, 0xCDC58478}, {kLineIndent, 0x421FE49D}, {kLineIndentUpper, 0xCDC6139D},
        {kEndLineHeightUpper, 0x71174431}, {kEndLineHeight, 0xE5711531}, {kEndLineIndentUpper, 0x7117D356}, {kEndLineIndent, 0xE571A456},
        {kWeightUpper, 0x77EEF5BE}, {kWeight, 0xEC48C6BE}, {kEndLowerCaseUpper, 0x8FBB65AA}, {kEndLowerCase, 0x9C8F61CA},
        {kEndSmallCapsUpper, 0x91E417D1}, {kEndSmallCaps, 0x9EB813F1}, {kMarginRightUpper, 0x9B441E9D}, {kMarginRight, 0xCB42BFBD},
        {kAttrAnimationUpper, 0x6851}, {kAttrAnimation, 0x9A51}, {kAttrNameUpper, 0x7753}, {kAttrName, 0xA953},
        {kAttrTintUpper, 0x80FB}, {kAttrTint, 0xB2FB}, {kAttrIndexUpper, 0x3246A}, {kAttrIndex, 0x4828A},
    };
    for (const Case& c : names)
        EXPECT_EQ(static_cast<uint32_t>(c.word), c.constant) << std::hex << c.constant;

    using namespace ValueWord;
    const Case values[] = {
        {kLeft, 0x3998DB}, {kCenter, 0xE4B044CB}, {kRight, 0x825EC40}, {kJustified, 0xE0C751FF}, {kFlush, 0x74B6C44},
        {kRed, 0x1E9D3}, {kBlue, 0x36863E}, {kBlack, 0x7071A47}, {kGreen, 0x73D641B}, {kWhite, 0x85DAEE7},
        {kYellow, 0x21063284}, {kOrange, 0x19536F0}, {kPurple, 0xFDCD3C4E}, {kDefault, 0x2D93756B}, {kDefaultCapital, 0x1F31F54B},
    };
    for (const Case& c : values)
        EXPECT_EQ(static_cast<uint32_t>(c.word), c.constant) << std::hex << c.constant;
}

TEST(MarkupScanner, ScansNamesValuesAndUnits)
{
    MarkupTagScratch s;
    int32_t end = 0;
    ASSERT_TRUE(Scan(u"<size=+10>x", s, &end));
    // The end index counts in the source text and points at the '>': '<' is 0, "size=+10" fills 1
    // to 8. The scratch buffer leaves out both brackets, so its count is 8 and its '+' sits at 5,
    // not 6.
    EXPECT_EQ(end, 9);
    EXPECT_EQ(s.tagCharCount, 8);
    EXPECT_EQ(s.tagAttributes[0].nameHash, TagWord::kSize);
    EXPECT_EQ(s.tagAttributes[0].valueType, kTagValueNumber);
    EXPECT_FLOAT_EQ(ConvertToFloat(s.TagChars(), s.tagAttributes[0].valueStart, s.tagAttributes[0].valueLength), 10.0f);
    EXPECT_EQ(s.tagCharBuffer[5], u'+');
    // The buffer is closed with a 0 behind its last character.
    EXPECT_EQ(s.tagCharBuffer[8], 0);

    struct Unit
    {
        std::u16string text;
        int32_t units;
        float value;
    };
    const Unit units[] = {{u"<size=10px>", kTagUnitsPixels, 10}, {u"<size=2em>", kTagUnitsFontUnits, 2},
                          {u"<size=2e>", kTagUnitsFontUnits, 2}, {u"<size=200%>", kTagUnitsPercent, 200},
                          {u"<size=10x>", kTagUnitsPixels, 10}, {u"<size=10>", kTagUnitsPixels, 10}};
    // One scratch serves the whole run, so a scan must reset the units: "10x" follows "200%" and
    // has to come back as pixels.
    for (const Unit& u : units)
    {
        ASSERT_TRUE(Scan(u.text, s));
        EXPECT_EQ(s.tagUnits, u.units);
        EXPECT_FLOAT_EQ(ConvertToFloat(s.TagChars(), s.tagAttributes[0].valueStart, s.tagAttributes[0].valueLength), u.value);
    }
    ASSERT_TRUE(Scan(u"<size=10x>", s));
    // The unknown letter stays inside the value, making it "10x" with length 3. ConvertToFloat
    // passes over the x, which is why the number above is still 10.
    EXPECT_EQ(s.tagAttributes[0].valueLength, 3);

    // Quoted and unquoted strings, a colour, attributes after a name.
    ASSERT_TRUE(Scan(u"<font=\"Big Font\" material=\"Glow\">", s));
    EXPECT_EQ(s.tagAttributes[0].nameHash, TagWord::kFont);
    EXPECT_EQ(s.tagAttributes[0].valueType, kTagValueString);
    // The quotes belong to neither the hash nor the stored range; both cover just the text between
    // them.
    EXPECT_EQ(s.tagAttributes[0].valueHash, MarkupValueHash(u"Big Font"));
    EXPECT_EQ(std::u16string_view(s.tagCharBuffer + s.tagAttributes[0].valueStart, s.tagAttributes[0].valueLength), u"Big Font");
    EXPECT_EQ(s.tagAttributes[1].nameHash, TagWord::kMaterial);
    EXPECT_EQ(s.tagAttributes[1].valueHash, MarkupValueHash(u"Glow"));
    // Without quotes, spaces stay part of a string value, so this is one attribute and not three.
    ASSERT_TRUE(Scan(u"<align=left to right>", s));
    EXPECT_EQ(s.tagAttributes[0].valueHash, MarkupValueHash(u"left to right"));
    ASSERT_TRUE(Scan(u"<u color=#FF0000>", s));
    // Slot 0 holds the tag name, and attributes follow from slot 1. That holds even when the name
    // has no value of its own, as with this u.
    EXPECT_EQ(s.tagAttributes[0].nameHash, TagWord::kUnderline);
    EXPECT_EQ(s.tagAttributes[1].nameHash, TagWord::kColor);
    EXPECT_EQ(s.tagAttributes[1].valueType, kTagValueColor);
    // The length counts the '#', which is what the range form of HexCharsToColor expects.
    EXPECT_EQ(s.tagAttributes[1].valueLength, 7);
    ASSERT_TRUE(Scan(u"<sprite name=\"a\" tint=1>", s));
    EXPECT_EQ(s.tagAttributes[2].nameHash, TagWord::kAttrTint);
    // An attribute that never got a value starts at 0: no number.
    ASSERT_TRUE(Scan(u"<size>", s));
    EXPECT_EQ(ConvertToFloat(s.TagChars(), s.tagAttributes[0].valueStart, s.tagAttributes[0].valueLength), kMarkupNoNumber);
}

TEST(MarkupScanner, RejectsWhatIsNoTag)
{
    MarkupTagScratch s;
    int32_t end = -1;
    const std::u16string long127 = u"<" + std::u16string(127, u'x') + u">";
    const std::u16string long128 = u"<" + std::u16string(128, u'x') + u">";
    // 127 characters between the brackets is the longest tag accepted here. The '>' then stands at
    // index 128, behind the '<' and the 127 letters.
    EXPECT_TRUE(Scan(long127, s, &end));
    EXPECT_EQ(end, 128);
    EXPECT_FALSE(Scan(long128, s));
    // A second '<' before the closing bracket rejects the tag.
    EXPECT_FALSE(Scan(u"<b<b>", s));
    // The text runs out before a '>', and the end index comes back as the start index, 1.
    EXPECT_FALSE(Scan(u"<b", s, &end));
    EXPECT_EQ(end, 1);
    {
        // A 0 inside the text ends the scan even though the count of 5 reaches past it and a '>'
        // follows. Built by hand to place the 0 before the bracket.
        std::vector<int32_t> points = {'<', 'b', 0, '>', 0};
        EXPECT_FALSE(ScanMarkupTag(points.data(), 5, 1, end, s));
    }
    // One bare space may follow the name; a second rejects.
    EXPECT_TRUE(Scan(u"<a b>", s));
    EXPECT_FALSE(Scan(u"<a b c>", s));
    // Seven attributes after the name fit, an eighth is past the scratch.
    EXPECT_TRUE(Scan(u"<x=1 x=1 x=1 x=1 x=1 x=1 x=1>", s));
    EXPECT_FALSE(Scan(u"<x=1 x=1 x=1 x=1 x=1 x=1 x=1 x=1 >", s));
    EXPECT_FALSE(Scan(u"<sprite x=1 x=1 x=1 x=1 x=1 x=1 x=1 x=1 >", s));
}
