/*
 * Gives the tag scanner and the code that reads its result their common ground: compile-time
 * hashes of the known words, and the scratch that a scan fills. ScanMarkupTag hashes names and
 * string values while it reads, so known words are compared as integers and the copied characters
 * are needed only for numbers, hex colours and free text. The scanner computes both hashes inline,
 * so a change to either formula has to be made there as well or the words stop matching. The
 * scratch is overwritten by each scan, so its contents must be read before the next one.
 */
#pragma once
// The markup tag scanner and the tag words. A tag is matched by the name hash
// of its words (h * 7 + c, case-sensitive), values by the value hash
// (h * 33 ^ c); the words below are the ones a writer types.

#include <cstdint>
#include <string_view>

namespace Scrivo
{
// Shifting by 3 and subtracting once multiplies by 7: "/b" is 47 * 7 + 98 = 427. Different words
// can share a hash, as "td" and "sk" both give 912, so check a new word against the ones it is
// compared with.
constexpr int32_t MarkupNameHash(std::u16string_view word)
{
    // Unsigned, so a long word wraps around; signed overflow is not allowed in a constant
    // expression.
    uint32_t h = 0;
    for (char16_t c : word)
        h = (h << 3) - h + static_cast<uint32_t>(c);
    return static_cast<int32_t>(h);
}

// For "red" the hash goes 114, 3799, 125395. An empty word gives 0, the same as an empty quoted
// value in a tag.
constexpr int32_t MarkupValueHash(std::u16string_view word)
{
    uint32_t h = 0;
    for (char16_t c : word)
        h = (h * 33u) ^ static_cast<uint32_t>(c);
    return static_cast<int32_t>(h);
}

// Chosen by the value's first character: a digit, sign or point makes a number, # a colour, and
// anything else a string.
enum TagValueType : int32_t
{
    // Stays when the attribute has no =, or when nothing follows it.
    kTagValueNone = 0,
    kTagValueNumber = 1,
    kTagValueString = 2,
    kTagValueColor = 4,
};

// Set by the character that ends a number: e, as in 2em, or %. A p or a missing suffix leaves the
// units unchanged.
enum TagUnits : int32_t
{
    kTagUnitsPixels = 0,
    kTagUnitsFontUnits = 1,
    kTagUnitsPercent = 2,
};

// One name with its value, if it has one. The tag word itself is the first attribute.
struct XML_TagAttribute
{
    // 0 in a cleared slot, which no name has been read into.
    int32_t nameHash;
    int32_t valueType;
    // Index into tagCharBuffer. A value comes after its =, so a scanned start is at least 1 and 0
    // means there is no value.
    int32_t valueStart;
    // Counts a colour's # but neither a string's quotes nor a number's unit: #FF8000 is 7, 50% is
    // 2.
    int32_t valueLength;
    // Built for strings only; it stays 0 for numbers and colours.
    int32_t valueHash;
};

// Room for 127 characters and the closing 0.
constexpr int kTagCharBufferLength = 128;
// The tag word takes one, and so does the slot opened when a value ends, even if no name follows.
constexpr int kTagAttributeCount = 8;
constexpr int kAttributeParameterCount = 16;

// What one scanned tag leaves behind; the text component keeps one.
struct MarkupTagScratch
{
    // A scan ends its text with a 0 and leaves the rest as it was, so characters of an earlier,
    // longer tag can follow.
    char16_t tagCharBuffer[kTagCharBufferLength] = {};
    XML_TagAttribute tagAttributes[kTagAttributeCount] = {};
    // ScanMarkupTag neither fills nor clears these.
    float attributeParameterValues[kAttributeParameterCount] = {};
    int32_t tagCharCount = 0; // characters between opener and closer
    // One unit for the whole tag, reset by each scan; with several numbers, the last e or %
    // decides.
    int32_t tagUnits = kTagUnitsPixels;

    // The view spans all 128 elements, so its size says nothing about the tag. Use tagCharCount,
    // or an attribute's start and length.
    std::u16string_view TagChars() const { return {tagCharBuffer, static_cast<size_t>(kTagCharBufferLength)}; }
};

// Scans the tag whose first character is chars[startIndex] (just after the
// opener) into scratch. endIndex becomes startIndex, then the closer's index
// once one is reached. False when the text there is no well-formed tag: a 0,
// a second opener, no closer, 128 or more characters, two bare spaces in the
// name part, or more attributes than scratch holds.
bool ScanMarkupTag(const int32_t* chars, int32_t length, int32_t startIndex, int32_t& endIndex, MarkupTagScratch& scratch);

// Tag and attribute names, value words.
namespace TagWord
{
// Computed at compile time, so the names can serve as case labels; two words with equal hashes in
// one switch would not compile.
#define SCV_TAG_WORD(name, word) constexpr int32_t name = MarkupNameHash(word)
// Lower and upper case need separate entries because the hash tells them apart: "b" is 98, "B" is
// 66. A mixed spelling such as "Sup" matches neither of its pair.
SCV_TAG_WORD(kBold, u"b"); SCV_TAG_WORD(kBoldUpper, u"B");
SCV_TAG_WORD(kItalic, u"i"); SCV_TAG_WORD(kItalicUpper, u"I");
SCV_TAG_WORD(kStrikethrough, u"s"); SCV_TAG_WORD(kStrikethroughUpper, u"S");
SCV_TAG_WORD(kUnderline, u"u"); SCV_TAG_WORD(kUnderlineUpper, u"U");
// The slash is hashed as the first character, so a closing tag is a word of its own.
SCV_TAG_WORD(kEndBold, u"/b"); SCV_TAG_WORD(kEndBoldUpper, u"/B");
SCV_TAG_WORD(kEndItalic, u"/i"); SCV_TAG_WORD(kEndItalicUpper, u"/I");
SCV_TAG_WORD(kEndStrikethrough, u"/s"); SCV_TAG_WORD(kEndStrikethroughUpper, u"/S");
SCV_TAG_WORD(kEndUnderline, u"/u"); SCV_TAG_WORD(kEndUnderlineUpper, u"/U");
SCV_TAG_WORD(kEndAnchor, u"/a");
SCV_TAG_WORD(kTableData, u"td"); SCV_TAG_WORD(kTableDataUpper, u"TD");
SCV_TAG_WORD(kTableHeader, u"th"); SCV_TAG_WORD(kTableHeaderUpper, u"TH");
SCV_TAG_WORD(kTableRow, u"tr"); SCV_TAG_WORD(kTableRowUpper, u"TR");
SCV_TAG_WORD(kEndTableData, u"/td"); SCV_TAG_WORD(kEndTableDataUpper, u"/TD");
SCV_TAG_WORD(kEndTableHeader, u"/th"); SCV_TAG_WORD(kEndTableHeaderUpper, u"/TH");
SCV_TAG_WORD(kEndTableRow, u"/tr"); SCV_TAG_WORD(kEndTableRowUpper, u"/TR");
SCV_TAG_WORD(kPosition, u"pos"); SCV_TAG_WORD(kPositionUpper, u"POS");
SCV_TAG_WORD(kEndPosition, u"/pos"); SCV_TAG_WORD(kEndPositionUpper, u"/POS");
SCV_TAG_WORD(kSubscript, u"sub"); SCV_TAG_WORD(kSubscriptUpper, u"SUB");
SCV_TAG_WORD(kSuperscript, u"sup"); SCV_TAG_WORD(kSuperscriptUpper, u"SUP");
SCV_TAG_WORD(kEndSubscript, u"/sub"); SCV_TAG_WORD(kEndSubscriptUpper, u"/SUB");
SCV_TAG_WORD(kEndSuperscript, u"/sup"); SCV_TAG_WORD(kEndSuperscriptUpper, u"/SUP");
SCV_TAG_WORD(kFont, u"font"); SCV_TAG_WORD(kFontUpper, u"FONT");
SCV_TAG_WORD(kMark, u"mark"); SCV_TAG_WORD(kMarkUpper, u"MARK");
SCV_TAG_WORD(kLink, u"link"); SCV_TAG_WORD(kLinkUpper, u"LINK");
SCV_TAG_WORD(kNoBreak, u"nobr"); SCV_TAG_WORD(kNoBreakUpper, u"NOBR");
SCV_TAG_WORD(kPage, u"page"); SCV_TAG_WORD(kPageUpper, u"PAGE");
SCV_TAG_WORD(kSize, u"size"); SCV_TAG_WORD(kSizeUpper, u"SIZE");
SCV_TAG_WORD(kEndFont, u"/font"); SCV_TAG_WORD(kEndFontUpper, u"/FONT");
SCV_TAG_WORD(kEndMark, u"/mark"); SCV_TAG_WORD(kEndMarkUpper, u"/MARK");
SCV_TAG_WORD(kEndLink, u"/link"); SCV_TAG_WORD(kEndLinkUpper, u"/LINK");
SCV_TAG_WORD(kEndNoBreak, u"/nobr"); SCV_TAG_WORD(kEndNoBreakUpper, u"/NOBR");
SCV_TAG_WORD(kEndSize, u"/size"); SCV_TAG_WORD(kEndSizeUpper, u"/SIZE");
SCV_TAG_WORD(kAlign, u"align"); SCV_TAG_WORD(kAlignUpper, u"ALIGN");
SCV_TAG_WORD(kAlpha, u"alpha"); SCV_TAG_WORD(kAlphaUpper, u"ALPHA");
SCV_TAG_WORD(kColor, u"color"); SCV_TAG_WORD(kColorUpper, u"COLOR");
SCV_TAG_WORD(kScale, u"scale"); SCV_TAG_WORD(kScaleUpper, u"SCALE");
SCV_TAG_WORD(kTable, u"table"); SCV_TAG_WORD(kTableUpper, u"TABLE");
SCV_TAG_WORD(kSpace, u"space"); SCV_TAG_WORD(kSpaceUpper, u"SPACE");
SCV_TAG_WORD(kWidth, u"width"); SCV_TAG_WORD(kWidthUpper, u"WIDTH");
SCV_TAG_WORD(kEndAlign, u"/align"); SCV_TAG_WORD(kEndAlignUpper, u"/ALIGN");
SCV_TAG_WORD(kEndColor, u"/color"); SCV_TAG_WORD(kEndColorUpper, u"/COLOR");
SCV_TAG_WORD(kEndScale, u"/scale"); SCV_TAG_WORD(kEndScaleUpper, u"/SCALE");
SCV_TAG_WORD(kEndRotate, u"/rotate"); SCV_TAG_WORD(kEndRotateUpper, u"/ROTATE");
SCV_TAG_WORD(kEndTable, u"/table"); SCV_TAG_WORD(kEndTableUpper, u"/TABLE");
SCV_TAG_WORD(kEndWidth, u"/width"); SCV_TAG_WORD(kEndWidthUpper, u"/WIDTH");
SCV_TAG_WORD(kAction, u"action"); SCV_TAG_WORD(kActionUpper, u"ACTION");
SCV_TAG_WORD(kCharacterSpace, u"cspace"); SCV_TAG_WORD(kCharacterSpaceUpper, u"CSPACE");
SCV_TAG_WORD(kIndent, u"indent"); SCV_TAG_WORD(kIndentUpper, u"INDENT");
SCV_TAG_WORD(kMargin, u"margin"); SCV_TAG_WORD(kMarginUpper, u"MARGIN");
SCV_TAG_WORD(kMonoSpace, u"mspace"); SCV_TAG_WORD(kMonoSpaceUpper, u"MSPACE");
SCV_TAG_WORD(kRotate, u"rotate"); SCV_TAG_WORD(kRotateUpper, u"ROTATE");
SCV_TAG_WORD(kSprite, u"sprite"); SCV_TAG_WORD(kSpriteUpper, u"SPRITE");
SCV_TAG_WORD(kEndAction, u"/action"); SCV_TAG_WORD(kEndActionUpper, u"/ACTION");
SCV_TAG_WORD(kEndCharacterSpace, u"/cspace"); SCV_TAG_WORD(kEndCharacterSpaceUpper, u"/CSPACE");
SCV_TAG_WORD(kEndIndent, u"/indent"); SCV_TAG_WORD(kEndIndentUpper, u"/INDENT");
SCV_TAG_WORD(kEndMargin, u"/margin"); SCV_TAG_WORD(kEndMarginUpper, u"/MARGIN");
SCV_TAG_WORD(kEndMonoSpace, u"/mspace"); SCV_TAG_WORD(kEndMonoSpaceUpper, u"/MSPACE");
SCV_TAG_WORD(kAllCaps, u"allcaps"); SCV_TAG_WORD(kAllCapsUpper, u"ALLCAPS");
SCV_TAG_WORD(kUpperCase, u"uppercase"); SCV_TAG_WORD(kUpperCaseUpper, u"UPPERCASE");
SCV_TAG_WORD(kNoParse, u"noparse"); SCV_TAG_WORD(kNoParseUpper, u"NOPARSE");
SCV_TAG_WORD(kVerticalOffset, u"voffset"); SCV_TAG_WORD(kVerticalOffsetUpper, u"VOFFSET");
SCV_TAG_WORD(kEndAllCaps, u"/allcaps"); SCV_TAG_WORD(kEndAllCapsUpper, u"/ALLCAPS");
SCV_TAG_WORD(kEndUpperCase, u"/uppercase"); SCV_TAG_WORD(kEndUpperCaseUpper, u"/UPPERCASE");
SCV_TAG_WORD(kEndNoParse, u"/noparse"); SCV_TAG_WORD(kEndNoParseUpper, u"/NOPARSE");
SCV_TAG_WORD(kEndVerticalOffset, u"/voffset"); SCV_TAG_WORD(kEndVerticalOffsetUpper, u"/VOFFSET");
SCV_TAG_WORD(kGradient, u"gradient"); SCV_TAG_WORD(kGradientUpper, u"GRADIENT");
SCV_TAG_WORD(kMaterial, u"material"); SCV_TAG_WORD(kMaterialUpper, u"MATERIAL");
SCV_TAG_WORD(kEndGradient, u"/gradient"); SCV_TAG_WORD(kEndGradientUpper, u"/GRADIENT");
SCV_TAG_WORD(kEndMaterial, u"/material"); SCV_TAG_WORD(kEndMaterialUpper, u"/MATERIAL");
// A hyphen is hashed like a letter; it does not separate names.
SCV_TAG_WORD(kEndWeight, u"/font-weight"); SCV_TAG_WORD(kEndWeightUpper, u"/FONT-WEIGHT");
SCV_TAG_WORD(kLowerCase, u"lowercase"); SCV_TAG_WORD(kLowerCaseUpper, u"LOWERCASE");
SCV_TAG_WORD(kSmallCaps, u"smallcaps"); SCV_TAG_WORD(kSmallCapsUpper, u"SMALLCAPS");
SCV_TAG_WORD(kMarginLeft, u"margin-left"); SCV_TAG_WORD(kMarginLeftUpper, u"MARGIN-LEFT");
SCV_TAG_WORD(kLineHeight, u"line-height"); SCV_TAG_WORD(kLineHeightUpper, u"LINE-HEIGHT");
SCV_TAG_WORD(kLineIndent, u"line-indent"); SCV_TAG_WORD(kLineIndentUpper, u"LINE-INDENT");
SCV_TAG_WORD(kEndLineHeight, u"/line-height"); SCV_TAG_WORD(kEndLineHeightUpper, u"/LINE-HEIGHT");
SCV_TAG_WORD(kEndLineIndent, u"/line-indent"); SCV_TAG_WORD(kEndLineIndentUpper, u"/LINE-INDENT");
SCV_TAG_WORD(kWeight, u"font-weight"); SCV_TAG_WORD(kWeightUpper, u"FONT-WEIGHT");
SCV_TAG_WORD(kEndLowerCase, u"/lowercase"); SCV_TAG_WORD(kEndLowerCaseUpper, u"/LOWERCASE");
SCV_TAG_WORD(kEndSmallCaps, u"/smallcaps"); SCV_TAG_WORD(kEndSmallCapsUpper, u"/SMALLCAPS");
SCV_TAG_WORD(kMarginRight, u"margin-right"); SCV_TAG_WORD(kMarginRightUpper, u"MARGIN-RIGHT");
// Attribute names.
SCV_TAG_WORD(kAttrAnimation, u"anim"); SCV_TAG_WORD(kAttrAnimationUpper, u"ANIM");
// Attribute names use the name hash too, since the scanner builds it in whichever slot is current:
// in sprite name="x", slot 0 holds sprite and slot 1 holds name.
SCV_TAG_WORD(kAttrName, u"name"); SCV_TAG_WORD(kAttrNameUpper, u"NAME");
SCV_TAG_WORD(kAttrTint, u"tint"); SCV_TAG_WORD(kAttrTintUpper, u"TINT");
SCV_TAG_WORD(kAttrIndex, u"index"); SCV_TAG_WORD(kAttrIndexUpper, u"INDEX");
#undef SCV_TAG_WORD
} // namespace TagWord

namespace ValueWord
{
// These are compared with an attribute's valueHash, the words above with its nameHash; the two
// hashes must not be mixed.
#define SCV_VALUE_WORD(name, word) constexpr int32_t name = MarkupValueHash(word)
SCV_VALUE_WORD(kLeft, u"left");
SCV_VALUE_WORD(kCenter, u"center");
SCV_VALUE_WORD(kRight, u"right");
SCV_VALUE_WORD(kJustified, u"justified");
SCV_VALUE_WORD(kFlush, u"flush");
// Colour names arrive as strings, since only a leading # makes a colour value.
SCV_VALUE_WORD(kRed, u"red");
SCV_VALUE_WORD(kBlue, u"blue");
SCV_VALUE_WORD(kBlack, u"black");
SCV_VALUE_WORD(kGreen, u"green");
SCV_VALUE_WORD(kWhite, u"white");
SCV_VALUE_WORD(kYellow, u"yellow");
SCV_VALUE_WORD(kOrange, u"orange");
SCV_VALUE_WORD(kPurple, u"purple");
SCV_VALUE_WORD(kDefault, u"default");
// The capital changes the hash, so this spelling needs its own entry; the other value words are
// listed in lower case only.
SCV_VALUE_WORD(kDefaultCapital, u"Default");
#undef SCV_VALUE_WORD
} // namespace ValueWord
} // namespace Scrivo
