/*
 * Finds the size a text needs without building vertices, and takes and restores the snapshots that
 * line breaking relies on. CalculatePreferredValuesBase repeats MeasureOnce, which walks the
 * parsed input once at one font size and either returns a size or asks for another pass at a new
 * one. During a pass SaveWordWrappingState records each possible break; when a character no longer
 * fits, RestoreWordWrappingState goes back to the last one and the walk resumes behind it. The
 * size range, width squeeze and pass counter live in the text and its state between passes, so
 * callers must reset them before a measurement.
 */
#include "Scripts/RichText/Layout/WordWrapState.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"
#include "Runtime/Shaders/Material.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/Markup/MarkupValues.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::Vector2Script;

// It takes up no width while it lies inside a line; when a line breaks at it, the pass replaces it
// by a visible '-'.
constexpr int32_t kSoftHyphen = 0xAD;
constexpr int32_t kZeroWidthSpace = 0x200B;

// Characters in these ranges can be separated without a space between them. A hit leads to the
// leading and following character tables in place of the word rules.
bool IsCjk(int32_t c)
{
    return (c > 0x1100 && c < 0x11FF) || (c > 0x2E80 && c < 0x9FFF) || (c > 0xA960 && c < 0xA97F) || (c > 0xAC00 && c < 0xD7FF) ||
           (c > 0xF900 && c < 0xFAFF) || (c > 0xFE30 && c < 0xFE4F) || (c > 0xFF00 && c < 0xFFEF);
}

// Sizes move in steps of 0.05.
float Round20(float size)
{
    // Adding 0.5 before the cut rounds a positive size to the nearest step: 17.33 gives 347.1, so
    // 347 and a size of 17.35.
    return static_cast<float>(TruncateToInt(size * 20.0f + 0.5f)) / 20.0f;
}

float RoundUpHundredth(float value)
{
    // The result lies above the input, even for a whole hundredth: 12.341 becomes 12.35 and 12.5
    // becomes 12.51. A box of the reported size is then not a rounding error too small for its
    // text.
    return static_cast<float>(TruncateToInt(value * 100.0f + 1.0f)) / 100.0f;
}

float KerningAdvance(SCV_FontAsset* font, int32_t first, int32_t second, bool firstGlyph)
{
    const KerningPair* pair = font != nullptr ? font->FindKerningPair(uint32_t(first), uint32_t(second)) : nullptr;
    if (pair == nullptr)
        return 0.0f;
    // A pair can move both of its glyphs, so a character asks twice: as the first of the pair with
    // its successor and as the second with its predecessor.
    return firstGlyph ? pair->m_FirstGlyphAdjustments.xAdvance : pair->m_SecondGlyphAdjustments.xAdvance;
}

// How one pass ends: with a size, or by asking for another pass.
struct PassResult
{
    // Decides which fields count: size when false, the two next values when true.
    bool restart = false;
    Vector2Script size{0.0f, 0.0f};
    float nextFontSize = 0.0f;
    bool nextIgnoreAutoSizing = false;
};

PassResult Finish(float width, float height)
{
    PassResult r;
    r.size = {width, height};
    return r;
}

PassResult Restart(float fontSize, bool ignoreAutoSizing)
{
    PassResult r;
    r.restart = true;
    r.nextFontSize = fontSize;
    r.nextIgnoreAutoSizing = ignoreAutoSizing;
    return r;
}

// One pass at one size.
PassResult MeasureOnce(TextScript* text, float defaultFontSize, Vector2Script marginSize, bool ignoreTextAutoSizing)
{
    // The walk reads the records the parser prepared, keeps running extremes for the line and for
    // the text, and writes its own results to internalCharacterInfo, so the character records of
    // the last layout are not changed.
    SCV_TextState& s = *TextStateOf(text);
    SCV_MarkupState& m = s.markup;
    SCV_TextInfo& info = s.textInfo;
    SCV_FontAsset* fontAsset = TextFontAsset(text);
    // Without a usable font there is nothing to scale by; the warning names the component by its
    // instance id, and the size is zero.
    if (fontAsset == nullptr || fontAsset->characterDictionary() == nullptr || fontAsset->fontInfo() == nullptr)
    {
        const int32_t id = VorlaEngineScripts::GetInstanceID(reinterpret_cast<VorlaEngineScripts::ObjectScript*>(text));
        const std::string message = kNoFontAssetWarning[0] + std::to_string(id) + kNoFontAssetWarning[1];
        VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogWarning, message.c_str());
        return Finish(0.0f, 0.0f);
    }
    dynamic_array<int32_t>& buffer = s.input.m_codePointBuffer;
    if (buffer.empty() || buffer[0] == 0)
        return Finish(0.0f, 0.0f);

    // Set-up.
    TextPrepareState(text);
    m.m_currentFontAsset = fontAsset;
    m.m_currentMaterial = text->m_sharedMaterial != nullptr ? dynamic_pptr_cast<Material>(text->m_sharedMaterial->m_CachedPtr) : nullptr;
    m.m_currentMaterialIndex = 0;
    // Slot 0 is the component's own font and material, which is what the text falls back to when
    // the font tags are closed.
    m.m_materialReferenceStack.SetDefault(MaterialReference(0, fontAsset, nullptr, m.m_currentMaterial, s.m_padding));
    const int32_t total = s.m_totalCharacterCount;
    // The scratch records only grow, so measuring a short text after a long one does not allocate
    // again.
    if (static_cast<int32_t>(s.internalCharacterInfo.size()) < total)
        SCV_TextInfo::Resize(s.internalCharacterInfo, total);

    const FaceInfo& face = *fontAsset->fontInfo();
    const float unitScale = text->m_isOrthographic ? 1.0f : 0.1f;
    // Converts font units to layout units: size 36 with a point size of 72 and a face scale of 1
    // gives 0.5, or 0.05 when the text is not orthographic.
    m.m_fontScale = defaultFontSize / face.pointSize * face.scale * unitScale;
    const float baseScale = m.m_fontScale;
    m.m_fontScaleMultiplier = 1.0f;
    m.m_currentFontSize = defaultFontSize;
    // The stacks are being reset here, so the next snapshot must copy them again instead of taking
    // its own for current.
    m.MarkTagStacksChanged();
    m.m_sizeStack.SetDefault(defaultFontSize);
    m.m_currentFontStyle = text->m_fontStyle;
    m.m_lineAlignment = text->m_textAlignment;
    m.m_lineAlignmentStack.SetDefault(text->m_textAlignment);
    m.m_baselineOffset = 0.0f;
    m.m_baselineOffsetStack.Clear();
    m.m_lineOffset = 0.0f;
    // While this marker stands, line distances follow from the font's metrics; a set line height
    // replaces them and also turns off the corrections for tall characters.
    m.m_lineHeight = kLineHeightUnset;
    // What the font asks for between lines beyond its own extent: line height 40, ascender 30 and
    // descender -8 leave 2.
    const float lineGap = face.lineHeight - (face.ascender - face.descender);
    m.m_tagCharacterSpacing = 0.0f;
    m.m_monoSpacing = 0.0f;
    m.m_xAdvance = 0.0f;
    m.m_tagLineIndent = 0.0f;
    m.m_tagIndent = 0.0f;
    m.m_indentStack.SetDefault(0.0f);
    m.m_isTagParsingSuspended = false;
    m.m_characterCount = 0;
    s.m_firstCharacterOfLine = 0;
    // The line's extremes start reversed, so its first character sets both.
    s.m_maxLineAscender = kLargeNegativeFloat;
    s.m_maxLineDescender = kLargePositiveFloat;
    s.m_lineNumber = 0;
    m.m_marginLeft = 0.0f;
    m.m_marginRight = 0.0f;
    // -1 means that no width has been set by markup; the width check below tests for exactly this
    // value.
    m.m_width = -1.0f;
    // The text and the markup state each hold a copy of this flag, and the normal end of the pass
    // clears both.
    text->m_isCalculatingPreferredValues = true;
    m.m_isCalculatingPreferredValues = true;
    s.m_maxAscender = 0.0f;
    s.m_maxDescender = 0.0f;

    // The latest break point. It is local to the pass because a new size makes old snapshots
    // worthless.
    WordWrapState wordState;
    // True until a break point has been passed; a line that overflows before that has no word
    // boundary to go back to.
    bool isFirstWord = true;
    bool isLastBreakingChar = false;
    // Where the last wrap resumed. A snapshot with the same index means that no new break point
    // has been found since.
    int32_t lastBreakIndex = 0;
    float maxXAdvance = 0.0f;
    float renderedWidth = 0.0f;
    float renderedHeight = 0.0f;
    float linebreakingWidth = 0.0f;
    // The small addition keeps a text that exactly fills the width from wrapping through float
    // rounding.
    const float widthLimitBase = marginSize.x + 0.0001f;
    // The records bound every look at the next character.
    const int32_t last = std::min(total, static_cast<int32_t>(info.characterInfo.size())) - 1;
    // Counts the passes of the size search. The queries set it to 0, and the search gives up above
    // 20.
    ++text->m_recursiveCount;

    auto shrink = [&]() -> PassResult {
        // Narrowing the characters comes before a smaller font. Each pass takes off another
        // hundredth until the allowed percentage is reached: a limit of 5 allows roughly five
        // passes at the same size. The counter is zeroed so that these passes do not use up the
        // limit of the size search.
        if (s.m_charWidthAdjDelta < text->m_charWidthMaxAdj / 100.0f)
        {
            text->m_recursiveCount = 0;
            s.m_charWidthAdjDelta += 0.01f;
            return Restart(defaultFontSize, false);
        }
        // The size that failed becomes the upper end, and the next try lies halfway to the lower
        // one: 36 with a lower end of 18 gives 27. The step is at least 0.05 so the search moves
        // on, and the result does not go below the component's minimum.
        s.m_maxFontSize = defaultFontSize;
        const float size = std::max(defaultFontSize - std::max((defaultFontSize - s.m_minFontSize) / 2.0f, 0.05f), text->m_fontSizeMin);
        // Close sizes could go on alternating between too large and fitting; past the limit the
        // extents measured so far are returned.
        if (text->m_recursiveCount > 20)
            return Finish(renderedWidth, renderedHeight);
        return Restart(Round20(size), false);
    };

    const int32_t length = static_cast<int32_t>(buffer.size());
    // The position does not just count up: an accepted tag moves it to the tag's end and a wrap
    // moves it back to the last break.
    for (int32_t i = 0; i < length && buffer[i] != 0; ++i)
    {
        int32_t c = buffer[i];
        // Records past the prepared ones: nothing more to measure.
        if (m.m_characterCount >= static_cast<int32_t>(info.characterInfo.size()) ||
            m.m_characterCount >= static_cast<int32_t>(s.internalCharacterInfo.size()))
            break;
        // r comes from parsing and tells what the character is; internal takes what this pass
        // works out about it.
        const SCV_CharacterInfo& r = info.characterInfo[m.m_characterCount];
        SCV_CharacterInfo& internal = s.internalCharacterInfo[m.m_characterCount];
        m.m_textElementType = r.elementType;
        m.m_currentMaterialIndex = r.materialReferenceIndex;
        // Fallback fonts are assigned per character when parsing, so the font can change without
        // any tag in between.
        if (m.m_currentMaterialIndex >= 0 && m.m_currentMaterialIndex < static_cast<int32_t>(s.materialReferences.size()) &&
            s.materialReferences[m.m_currentMaterialIndex].fontAsset != nullptr)
            m.m_currentFontAsset = s.materialReferences[m.m_currentMaterialIndex].fontAsset;
        const int32_t previousMaterialIndex = m.m_currentMaterialIndex;

        // Markup.
        if (c == '<' && text->m_isRichText)
        {
            m.m_isParsingText = true;
            m.m_textElementType = kTextElementCharacter;
            int32_t end = i;
            // On success end is the last position of the tag, and the loop's own step moves past
            // it. A rejected tag falls through, and its '<' is measured as an ordinary character.
            const bool accepted = ValidateHtmlTag(m, buffer.data(), length, i + 1, end);
            m.m_isParsingText = false;
            if (accepted)
            {
                i = end;
                // Most tags only change state and take no record. A sprite tag stands for
                // something visible, so it goes on to be measured.
                if (m.m_textElementType != kTextElementSprite)
                    continue;
            }
        }

        const bool isUsingAltTypeface = r.isUsingAlternateTypeface;
        // Letters turned into small capitals are measured at 0.8 of the size; characters that were
        // capitals already keep 1.
        float smallCaps = 1.0f;
        if (m.m_textElementType == kTextElementCharacter)
        {
            // The styles exclude each other in this order: upper case wins over lower case, and
            // small capitals apply when neither is set.
            if ((m.m_currentFontStyle & kFontStyleUpperCase) != 0)
            {
                if (CharIsLower(c))
                    c = CharToUpper(c);
            }
            else if ((m.m_currentFontStyle & kFontStyleLowerCase) != 0)
            {
                if (CharIsUpper(c))
                    c = CharToLower(c);
            }
            else if (((text->m_fontStyle | m.m_currentFontStyle) & kFontStyleSmallCaps) != 0 && CharIsLower(c))
            {
                c = CharToUpper(c);
                smallCaps = 0.8f;
            }
        }

        SCV_FontAsset* current = m.m_currentFontAsset != nullptr ? m.m_currentFontAsset : fontAsset;
        const FaceInfo* currentFace = current->fontInfo() != nullptr ? current->fontInfo() : &face;
        const SCV_TextElement* element = nullptr;
        float elementScale = 0.0f;
        float spriteScale = 0.0f;
        if (m.m_textElementType == kTextElementSprite)
        {
            m.m_currentSpriteAsset = r.spriteAsset;
            m.m_spriteIndex = r.spriteIndex;
            const SCV_SpriteAsset* sprites = m.m_currentSpriteAsset;
            if (sprites == nullptr || r.spriteIndex < 0 || r.spriteIndex >= static_cast<int32_t>(sprites->spriteInfoList.size()))
                continue;
            const SCV_Sprite& sprite = sprites->spriteInfoList[r.spriteIndex];
            // A sprite from a tag gets a code in the private use area, so the tests for spaces,
            // hyphens and line feeds below cannot take it for the '<' it was written with. Sprite
            // 5 becomes 0xE005.
            if (c == '<')
                c = 0xE000 + m.m_spriteIndex;
            // A sprite has no font metrics of its own, so its line height comes from the
            // component's font.
            m.m_currentFontAsset = fontAsset;
            current = fontAsset;
            currentFace = &face;
            spriteScale = m.m_currentFontSize / face.pointSize * face.scale * unitScale;
            element = &sprite;
            internal.elementType = kTextElementSprite;
            internal.scale = spriteScale;
            m.m_currentMaterialIndex = previousMaterialIndex;
            // Fits the sprite's height to the font's ascender before its own scale applies: an
            // ascender of 30 and a height of 60 halve it.
            elementScale = spriteScale * face.ascender / sprite.height * sprite.scale;
        }
        else
        {
            element = r.textElement;
            if (element == nullptr)
                continue;
            m.m_currentMaterialIndex = r.materialReferenceIndex;
            m.m_fontScale = m.m_currentFontSize * smallCaps / currentFace->pointSize * currentFace->scale * unitScale;
            elementScale = m.m_fontScale * m.m_fontScaleMultiplier * element->scale;
            internal.elementType = kTextElementCharacter;
        }
        s.m_cachedTextElement = static_cast<const SCV_Glyph*>(element);

        // With a scale of zero a soft hyphen adds neither glyph width nor height to the line.
        const float currentElementScale = c == kSoftHyphen ? 0.0f : elementScale;
        internal.character = char16_t(c);

        float kerningAdvance = 0.0f;
        if (text->m_enableKerning)
        {
            // The bound keeps the look at the next record inside the array; the last character has
            // no successor to kern with.
            if (m.m_characterCount < last)
                kerningAdvance = KerningAdvance(current, c, info.characterInfo[m.m_characterCount + 1].character, true);
            if (m.m_characterCount >= 1)
                kerningAdvance += KerningAdvance(current, info.characterInfo[m.m_characterCount - 1].character, c, false);
        }

        float monoAdvance = 0.0f;
        if (m.m_monoSpacing != 0.0f)
        {
            // Centres the glyph in its fixed cell: a cell of 20, a width of 10 and an offset of 1
            // at scale 1 move it by 4. The advance step below adds the remaining 16, so the cell
            // comes to 20 in total.
            monoAdvance = m.m_monoSpacing / 2.0f - (element->width / 2.0f + element->xOffset) * currentElementScale;
            m.m_xAdvance += monoAdvance;
        }

        float boldAdvance = 1.0f;
        // An alternate typeface is drawn bold by itself and needs no extra spacing. Otherwise a
        // bold spacing of 7 widens the advance by the factor 1.07.
        if (m.m_textElementType == kTextElementCharacter && !isUsingAltTypeface &&
            ((m.m_currentFontStyle | text->m_fontStyle) & kFontStyleBold) != 0)
            boldAdvance = 1.0f + current->boldSpacing * 0.01f;

        // Vertical extents.
        internal.baseLine = -m.m_lineOffset + m.m_baselineOffset;
        // The small-capitals factor is taken out again, so a line in small capitals is as high as
        // one in full-size letters.
        const float scaleV = m.m_textElementType == kTextElementSprite ? spriteScale : currentElementScale / smallCaps;
        float elementAscender = currentFace->ascender * scaleV + m.m_baselineOffset;
        const float elementDescender = currentFace->descender * scaleV + m.m_baselineOffset;
        // Lines run downwards while y runs upwards, so the growing line offset is subtracted.
        internal.ascender = elementAscender - m.m_lineOffset;
        internal.descender = elementDescender - m.m_lineOffset;
        s.m_maxLineAscender = std::max(s.m_maxLineAscender, elementAscender);
        s.m_maxLineDescender = std::min(s.m_maxLineDescender, elementDescender);
        // Raised or lowered text counts with the height its full-size letters would have: the
        // baseline shift is removed and the result divided by the sub size. At a sub size of 0.5
        // an ascender of 15 counts as 30, so a line made up of such text alone does not collapse.
        if ((m.m_currentFontStyle & (kFontStyleSuperscript | kFontStyleSubscript)) != 0)
        {
            const float scriptAscender = (elementAscender - m.m_baselineOffset) / currentFace->subSize;
            elementAscender = s.m_maxLineAscender;
            s.m_maxLineAscender = std::max(s.m_maxLineAscender, scriptAscender);
            s.m_maxLineDescender = std::min(s.m_maxLineDescender, (elementDescender - m.m_baselineOffset) / currentFace->subSize);
        }
        // The top of the text is the top of its first line; later lines can only push the bottom
        // down.
        if (s.m_lineNumber == 0)
            s.m_maxAscender = std::max(s.m_maxAscender, elementAscender);

        // Width check.
        const bool whiteSpace = CharIsWhiteSpace(c);
        // Spaces other than tabs are not checked, so spaces at the end of a line may hang over the
        // edge without causing a wrap.
        if (c == 9 || (!whiteSpace && c != kZeroWidthSpace) || m.m_textElementType == kTextElementSprite)
        {
            float widthOfTextArea = widthLimitBase - m.m_marginLeft - m.m_marginRight;
            if (m.m_width != -1.0f)
                widthOfTextArea = std::min(widthOfTextArea, m.m_width);
            // This is the right edge of the latest checked character. It uses elementScale, so a
            // soft hyphen is tested with its glyph's full width although it advances as if it had
            // none.
            linebreakingWidth = m.m_xAdvance + elementScale * element->xAdvance * (1.0f - s.m_charWidthAdjDelta);
            // With either of these alignment bits set, a line may overrun by 5 percent before it
            // breaks: a width of 100 allows 105.
            const float overrun = (m.m_lineAlignment & 0x8) != 0 || (m.m_lineAlignment & 0x10) != 0 ? 1.05f : 1.0f;
            if (linebreakingWidth > widthOfTextArea * overrun)
            {
                // The first character of a line stays even if it is too wide; wrapping it would
                // produce the same overflow on the next line, without end.
                if (text->m_enableWordWrapping && m.m_characterCount != s.m_firstCharacterOfLine)
                {
                    // Line break.
                    if (wordState.previousWordBreak == lastBreakIndex || isFirstWord)
                    {
                        // The word alone is wider than the line, so a smaller size is tried before
                        // the word is cut.
                        if (!ignoreTextAutoSizing && m.m_currentFontSize > text->m_fontSizeMin)
                            return shrink();
                        // When the size cannot go down, the word has to be split: from now on each
                        // character is saved as a break point. A second overflow without a new
                        // break also lifts the CJK table rules for the next character.
                        if (!s.m_isCharacterWrappingEnabled)
                            s.m_isCharacterWrappingEnabled = true;
                        else
                            isLastBreakingChar = true;
                    }
                    // Everything measured after the break is dropped. The index returned is that
                    // of the break character itself, and the continue at the end of this branch
                    // steps to the one behind it.
                    i = RestoreWordWrappingState(text, wordState);
                    if (i >= 0 && i < length && buffer[i] == kSoftHyphen)
                    {
                        // The visible hyphen has a width the pass has not counted, so the text is
                        // measured again at the same size. Since the buffer no longer matches its
                        // source, the flag makes the next query parse it again.
                        text->m_isTextTruncated = true;
                        buffer[i] = '-';
                        return Restart(defaultFontSize, true);
                    }
                    // The line was placed by the ascender of its first character. If something
                    // taller followed, the line has to move down by the difference: 30 assumed and
                    // 36 found add 6. The snapshot gets the same change, or a later restore would
                    // undo it.
                    if (s.m_lineNumber > 0 && !SCV_Math::Approximately(s.m_maxLineAscender, s.m_startOfLineAscender) &&
                        m.m_lineHeight == kLineHeightUnset)
                    {
                        m.m_lineOffset += s.m_maxLineAscender - s.m_startOfLineAscender;
                        wordState.lineOffset = m.m_lineOffset;
                        wordState.startOfLineAscender = s.m_maxLineAscender;
                    }
                    const float lineDescender = s.m_maxLineDescender - m.m_lineOffset;
                    s.m_maxDescender = std::min(s.m_maxDescender, lineDescender);
                    s.m_firstCharacterOfLine = m.m_characterCount;
                    // From the top of the first line to the lowest descender: 30 and -50 give 80.
                    renderedHeight = s.m_maxAscender - s.m_maxDescender;
                    ++s.m_lineNumber;
                    if (m.m_lineHeight == kLineHeightUnset)
                    {
                        // After the restore this is the first character of the new line. It has
                        // been measured already, because the overflow happened at it or behind it.
                        // The minimum keeps the index inside the records.
                        const SCV_CharacterInfo& at = s.internalCharacterInfo[std::min<int32_t>(
                            m.m_characterCount, static_cast<int32_t>(s.internalCharacterInfo.size()) - 1)];
                        const float ascender = at.ascender - at.baseLine;
                        // The distance between baselines is the new line's ascender, the old
                        // line's descender and the gap: 30, -8 and 2 at scale 1 make 40, with any
                        // extra spacing on top.
                        m.m_lineOffset += ascender - s.m_maxLineDescender + (lineGap + text->m_lineSpacing + s.m_lineSpacingDelta) * baseScale;
                        s.m_startOfLineAscender = ascender;
                    }
                    else
                    {
                        m.m_lineOffset += m.m_lineHeight + text->m_lineSpacing * baseScale;
                    }
                    // Wrapped lines add up instead of competing, so the width reported is that of
                    // the paragraph on a single line: pieces of 80 and 50 give 130. A line feed or
                    // carriage return starts a new sum.
                    renderedWidth += m.m_xAdvance;
                    s.m_maxLineAscender = kLargeNegativeFloat;
                    s.m_maxLineDescender = kLargePositiveFloat;
                    // A wrapped line starts at the indent alone; the extra line indent is for
                    // lines after a line feed.
                    m.m_xAdvance = m.m_tagIndent;
                    lastBreakIndex = i;
                    continue;
                }
                // Reached when wrapping is off or a single character is too wide. Here a smaller
                // size is the one remedy left, and at the minimum size the text just runs over.
                if (!ignoreTextAutoSizing && text->m_fontSizeMin < defaultFontSize)
                    return shrink();
            }
        }

        // Line offset correction.
        if (s.m_lineNumber > 0 && !SCV_Math::Approximately(s.m_maxLineAscender, s.m_startOfLineAscender) && m.m_lineHeight == kLineHeightUnset &&
            !m.m_isNewPage)
        {
            // The same correction for a line still being filled. The start ascender is raised
            // along with the offset, so the difference is not added again at the next character.
            const float d = s.m_maxLineAscender - s.m_startOfLineAscender;
            m.m_lineOffset += d;
            s.m_startOfLineAscender += d;
            wordState.lineOffset = m.m_lineOffset;
            wordState.startOfLineAscender = s.m_startOfLineAscender;
        }

        // Advance.
        if (c == 9)
        {
            const float tabSize = currentFace->tabWidth * currentElementScale;
            // A tab goes to the next multiple of the tab size. With a size of 40, 55 goes to 80; a
            // position already on 80 goes to 120, so a tab never has zero width.
            const float t = std::ceil(m.m_xAdvance / tabSize) * tabSize;
            m.m_xAdvance = t > m.m_xAdvance ? t : m.m_xAdvance + tabSize;
        }
        else
        {
            // Font spacing is in font units and is scaled, spacing from tags is already in layout
            // units and is not. The squeeze narrows all of it: a delta of 0.05 leaves 95 percent.
            if (m.m_monoSpacing != 0.0f)
                m.m_xAdvance += (m.m_monoSpacing - monoAdvance + (text->m_characterSpacing + current->normalSpacingOffset) * currentElementScale +
                                 m.m_tagCharacterSpacing) *
                                (1.0f - s.m_charWidthAdjDelta);
            else
                m.m_xAdvance += ((element->xAdvance * boldAdvance + text->m_characterSpacing + current->normalSpacingOffset + kerningAdvance) *
                                     currentElementScale +
                                 m.m_tagCharacterSpacing) *
                                (1.0f - s.m_charWidthAdjDelta);
            if (whiteSpace || c == kZeroWidthSpace)
                m.m_xAdvance += text->m_wordSpacing * currentElementScale;
        }

        // A carriage return goes back to the indent on the same line, so the width reached so far
        // is kept in the maximum before it is overwritten.
        if (c == 13)
        {
            maxXAdvance = std::max(maxXAdvance, renderedWidth + m.m_xAdvance);
            m.m_xAdvance = m.m_tagIndent;
            renderedWidth = 0.0f;
        }

        if (c == 10 || m.m_characterCount == last)
        {
            // Last chance to move a tall line down before its bottom edge is taken.
            if (s.m_lineNumber > 0 && !SCV_Math::Approximately(s.m_maxLineAscender, s.m_startOfLineAscender) && m.m_lineHeight == kLineHeightUnset)
                m.m_lineOffset += s.m_maxLineAscender - s.m_startOfLineAscender;
            s.m_maxDescender = std::min(s.m_maxDescender, s.m_maxLineDescender - m.m_lineOffset);
            s.m_firstCharacterOfLine = m.m_characterCount + 1;
            if (c == 10 && m.m_characterCount != last)
            {
                // The edge of the last checked character is used and not the advance, so spaces at
                // the end of a paragraph do not widen the text. The sum then starts again, as
                // paragraphs compete for the maximum.
                maxXAdvance = std::max(maxXAdvance, renderedWidth + linebreakingWidth);
                renderedWidth = 0.0f;
            }
            else
            {
                // The end of the text settles the width: the widest earlier paragraph or the one
                // that ends here.
                renderedWidth = std::max(maxXAdvance, renderedWidth + linebreakingWidth);
            }
            renderedHeight = s.m_maxAscender - s.m_maxDescender;
            if (c == 10)
            {
                // Taken before the line is advanced, so the snapshot holds the number and extremes
                // of the finished line.
                SaveWordWrappingState(text, wordState, i, m.m_characterCount);
                ++s.m_lineNumber;
                // Paragraph spacing is added here and not in the wrap branch, which is what sets
                // paragraphs apart from wrapped lines.
                if (m.m_lineHeight == kLineHeightUnset)
                    m.m_lineOffset += 0.0f - s.m_maxLineDescender + elementAscender +
                                      (lineGap + text->m_lineSpacing + text->m_paragraphSpacing + s.m_lineSpacingDelta) * baseScale;
                else
                    m.m_lineOffset += m.m_lineHeight + (text->m_lineSpacing + text->m_paragraphSpacing) * baseScale;
                s.m_maxLineAscender = kLargeNegativeFloat;
                s.m_maxLineDescender = kLargePositiveFloat;
                s.m_startOfLineAscender = elementAscender;
                m.m_xAdvance = m.m_tagLineIndent + m.m_tagIndent;
                // The continue skips the step at the end of the loop, so the line feed's own
                // record has to be counted here.
                ++m.m_characterCount;
                continue;
            }
        }

        // Break points.
        if (text->m_enableWordWrapping || text->m_overflowMode == 1 || text->m_overflowMode == 3)
        {
            // A line may end after a space, hyphen, zero-width space or soft hyphen. The codes
            // ruled out are the no-break space, the non-breaking hyphen, the narrow no-break space
            // and the word joiner, which exist to prevent just that.
            const bool breakingSpace = (whiteSpace || c == '-' || c == kZeroWidthSpace || c == kSoftHyphen) && !m.m_isNonBreakingSpace &&
                                       c != 0xA0 && c != 0x2011 && c != 0x202F && c != 0x2060;
            auto saveBreak = [&] {
                SaveWordWrappingState(text, wordState, i, m.m_characterCount);
                // With a proper break point found, an overflow can go back to it, so splitting
                // words by characters is switched off again.
                isFirstWord = false;
                s.m_isCharacterWrappingEnabled = false;
            };
            if (breakingSpace)
            {
                saveBreak();
            }
            else if (IsCjk(c) && !m.m_isNonBreakingSpace)
            {
                // Without a settings asset there are no tables, and a break is then possible
                // between any two of these characters.
                const LineBreakingTable* rules = SCV_Settings::instance() != nullptr ? &SCV_Settings::instance()->linebreakingRules() : nullptr;
                const auto leading = [&](int32_t code) { return rules != nullptr && rules->leadingCharacters.count(code) != 0; };
                const auto following = [&](int32_t code) { return rules != nullptr && rules->followingCharacters.count(code) != 0; };
                // With no break point yet, or after a forced split, one is accepted even against
                // the tables; otherwise the line could have nothing to go back to.
                if (isFirstWord || isLastBreakingChar)
                {
                    saveBreak();
                    isLastBreakingChar = false;
                }
                else if (!leading(c) && m.m_characterCount < last && !following(info.characterInfo[m.m_characterCount + 1].character))
                {
                    saveBreak();
                }
                else
                {
                    isFirstWord = false;
                }
            }
            else if (isFirstWord || s.m_isCharacterWrappingEnabled || isLastBreakingChar)
            {
                // saveBreak is not used here on purpose of the flags: they stay as they are, so
                // each further character of a first or split word is also saved and the line can
                // break anywhere in it.
                SaveWordWrappingState(text, wordState, i, m.m_characterCount);
            }
            else
            {
                isFirstWord = false;
            }
        }
        ++m.m_characterCount;
    }

    // End of text.
    if (s.m_maxFontSize - s.m_minFontSize > 0.051f && !s.m_isCharacterWrappingEnabled && !ignoreTextAutoSizing &&
        text->m_fontSizeMax > defaultFontSize)
    {
        s.m_minFontSize = defaultFontSize;
        // This size becomes the lower end and the next try lies halfway up: 27 with an upper end
        // of 36 gives 31.5. The component's maximum caps it.
        const float size = std::min(defaultFontSize + std::max((s.m_maxFontSize - defaultFontSize) / 2.0f, 0.05f), text->m_fontSizeMax);
        if (text->m_recursiveCount > 20)
            return Finish(renderedWidth, renderedHeight);
        return Restart(Round20(size), false);
    }
    const VorlaEngineScripts::Vector4Script& margin = text->m_margin;
    // Negative margins count as zero, so they do not make the reported size smaller than the text.
    const float width = RoundUpHundredth(renderedWidth + std::max(margin.x, 0.0f) + std::max(margin.z, 0.0f));
    const float height = RoundUpHundredth(renderedHeight + std::max(margin.y, 0.0f) + std::max(margin.w, 0.0f));
    s.m_isCharacterWrappingEnabled = false;
    text->m_isCalculatingPreferredValues = false;
    m.m_isCalculatingPreferredValues = false;
    return Finish(width, height);
}
} // namespace

void SaveWordWrappingState(TextScript* text, WordWrapState& state, int32_t index, int32_t count)
{
    // For callers that do not hold the text's state; it must exist, as it is not checked here.
    SaveWordWrappingState(text, *TextStateOf(text), state, index, count);
}

void SaveWordWrappingState(TextScript* text, SCV_TextState& s, WordWrapState& state, int32_t index, int32_t count)
{
    SCV_MarkupState& m = s.markup;
    // The index counts positions in the input buffer and the count counts characters. They drift
    // apart with each tag, so both are needed to resume.
    state.previousWordBreak = index;
    state.totalCharacterCount = count;
    state.visibleCharacterCount = s.m_lineVisibleCharacterCount;
    state.visibleLinkCount = s.textInfo.linkCount;
    state.firstCharacterIndex = s.m_firstCharacterOfLine;
    state.firstVisibleCharacterIndex = s.m_firstVisibleCharacterOfLine;
    state.lastVisibleCharacterIndex = s.m_lastVisibleCharacterOfLine;
    state.lineNumber = s.m_lineNumber;
    state.maxCapHeight = s.m_maxCapHeight;
    state.maxAscender = s.m_maxAscender;
    state.maxDescender = s.m_maxDescender;
    state.maxLineAscender = s.m_maxLineAscender;
    state.maxLineDescender = s.m_maxLineDescender;
    state.startOfLineAscender = s.m_startOfLineAscender;
    state.xAdvance = m.m_xAdvance;
    state.preferredWidth = text->m_preferredWidth;
    state.preferredHeight = text->m_preferredHeight;
    // Scale and line offset can change from one character to the next, so they stand outside the
    // generation test below.
    state.fontScale = m.m_fontScale;
    state.lineOffset = m.m_lineOffset;
    // The records and the styles, colours, sizes and stack depths below
    // change only through tags, resets and restores: saves in between
    // (every space, each letter of a line's first word) hold them already.
    if (state.tagStackGeneration != m.m_tagStackGeneration)
    {
        state.tagStackGeneration = m.m_tagStackGeneration;
        state.fontStyle = m.m_currentFontStyle;
        state.fontScaleMultiplier = m.m_fontScaleMultiplier;
        state.currentFontSize = m.m_currentFontSize;
        state.baselineOffset = m.m_baselineOffset;
        state.vertexColor = m.m_markupColor;
        state.underlineColor = m.m_underlineColor;
        state.strikethroughColor = m.m_strikethroughColor;
        state.highlightColor = m.m_highlightColor;
        // For the gradient and material stacks only the depth is kept. A restore sets the depth
        // back and leaves the entries as they are.
        state.colorGradientStackIndex = m.m_colorGradientStack.index;
        state.materialReferenceStackIndex = m.m_materialReferenceStack.index;
        state.tagNoParsing = m.m_isTagParsingSuspended;
        state.isNonBreakingSpace = m.m_isNonBreakingSpace;
        state.basicStyleStack = m.m_fontStyleStack;
        state.colorStack = m.m_colorStack;
        state.underlineColorStack = m.m_underlineColorStack;
        state.strikethroughColorStack = m.m_strikethroughColorStack;
        state.highlightColorStack = m.m_highlightColorStack;
        state.sizeStack = m.m_sizeStack;
        state.indentStack = m.m_indentStack;
        state.fontWeightStack = m.m_fontWeightStack;
        state.baselineStack = m.m_baselineOffsetStack;
        state.actionStack = m.m_actionStack;
        state.lineAlignmentStack = m.m_lineAlignmentStack;
    }
    state.styleStackIndex = s.input.m_styleStackIndex;
    state.spriteAnimationID = s.m_spriteAnimationId;
    // Font and material also follow the character records, for instance at a fallback glyph, so
    // they are copied on each save and not just after tags.
    state.currentFontAsset = m.m_currentFontAsset;
    state.currentSpriteAsset = m.m_currentSpriteAsset;
    state.currentMaterial = m.m_currentMaterial;
    state.currentMaterialIndex = m.m_currentMaterialIndex;
    state.meshExtents = Extents(Vector2f(s.m_meshExtentsMin.x, s.m_meshExtentsMin.y), Vector2f(s.m_meshExtentsMax.x, s.m_meshExtentsMax.y));
    if (s.m_lineNumber >= 0 && s.m_lineNumber < static_cast<int32_t>(s.textInfo.lineInfo.size()))
        state.lineInfo = s.textInfo.lineInfo[s.m_lineNumber];
}

int32_t RestoreWordWrappingState(TextScript* text, WordWrapState& state)
{
    SCV_TextState& s = *TextStateOf(text);
    SCV_MarkupState& m = s.markup;
    // One past the saved character, because the break character itself stays on the old line.
    m.m_characterCount = state.totalCharacterCount + 1;
    s.m_lineVisibleCharacterCount = state.visibleCharacterCount;
    s.textInfo.linkCount = state.visibleLinkCount;
    s.m_firstCharacterOfLine = state.firstCharacterIndex;
    s.m_firstVisibleCharacterOfLine = state.firstVisibleCharacterIndex;
    s.m_lastVisibleCharacterOfLine = state.lastVisibleCharacterIndex;
    // Set before the line record at the end is written back, which uses it as its index.
    s.m_lineNumber = state.lineNumber;
    s.m_maxCapHeight = state.maxCapHeight;
    s.m_maxAscender = state.maxAscender;
    s.m_maxDescender = state.maxDescender;
    s.m_maxLineAscender = state.maxLineAscender;
    s.m_maxLineDescender = state.maxLineDescender;
    s.m_startOfLineAscender = state.startOfLineAscender;
    m.m_xAdvance = state.xAdvance;
    text->m_preferredWidth = state.preferredWidth;
    text->m_preferredHeight = state.preferredHeight;
    m.m_currentFontStyle = state.fontStyle;
    m.m_fontScale = state.fontScale;
    m.m_fontScaleMultiplier = state.fontScaleMultiplier;
    m.m_currentFontSize = state.currentFontSize;
    m.m_baselineOffset = state.baselineOffset;
    m.m_lineOffset = state.lineOffset;
    m.m_markupColor = state.vertexColor;
    m.m_underlineColor = state.underlineColor;
    m.m_strikethroughColor = state.strikethroughColor;
    m.m_highlightColor = state.highlightColor;
    m.m_fontStyleStack = state.basicStyleStack;
    m.m_colorStack = state.colorStack;
    m.m_underlineColorStack = state.underlineColorStack;
    m.m_strikethroughColorStack = state.strikethroughColorStack;
    m.m_highlightColorStack = state.highlightColorStack;
    m.m_colorGradientStack.index = state.colorGradientStackIndex;
    m.m_sizeStack = state.sizeStack;
    m.m_indentStack = state.indentStack;
    m.m_fontWeightStack = state.fontWeightStack;
    s.input.m_styleStackIndex = state.styleStackIndex;
    m.m_baselineOffsetStack = state.baselineStack;
    m.m_actionStack = state.actionStack;
    m.m_materialReferenceStack.index = state.materialReferenceStackIndex;
    m.m_lineAlignmentStack = state.lineAlignmentStack;
    s.m_spriteAnimationId = state.spriteAnimationID;
    m.m_currentFontAsset = state.currentFontAsset;
    m.m_currentSpriteAsset = state.currentSpriteAsset;
    m.m_currentMaterial = state.currentMaterial;
    m.m_currentMaterialIndex = state.currentMaterialIndex;
    s.m_meshExtentsMin = {state.meshExtents.min.x, state.meshExtents.min.y};
    s.m_meshExtentsMax = {state.meshExtents.max.x, state.meshExtents.max.y};
    m.m_isTagParsingSuspended = state.tagNoParsing;
    m.m_isNonBreakingSpace = state.isNonBreakingSpace;
    // The same range test as in the save: a line without a record was not saved, so there is
    // nothing to put back.
    if (s.m_lineNumber >= 0 && s.m_lineNumber < static_cast<int32_t>(s.textInfo.lineInfo.size()))
        s.textInfo.lineInfo[s.m_lineNumber] = state.lineInfo;
    // The live stacks have just been replaced. Without a new generation, a snapshot taken before
    // them could pass for current and miss the copy at its next save.
    m.MarkTagStacksChanged();
    return state.previousWordBreak;
}

VorlaEngineScripts::Vector2Script CalculatePreferredValuesBase(TextScript* text, float defaultFontSize, VorlaEngineScripts::Vector2Script marginSize,
                                                               bool ignoreTextAutoSizing)
{
    if (TextStateOf(text) == nullptr)
        return {0.0f, 0.0f};
    // Each restart is the next turn of this loop, so the stack stays flat.
    for (;;)
    {
        // The margin stays the same for all passes; the size, the auto-size choice and the limits
        // kept in the text's state are what change. The search ends because its range shrinks and
        // its passes are counted.
        const PassResult pass = MeasureOnce(text, defaultFontSize, marginSize, ignoreTextAutoSizing);
        if (!pass.restart)
            return pass.size;
        defaultFontSize = pass.nextFontSize;
        ignoreTextAutoSizing = pass.nextIgnoreAutoSizing;
    }
}
} // namespace Scrivo
