/*
 * Walks the laid-out characters once, drawing underlines, strikethroughs and highlights and
 * recording the words. Each decoration keeps an open run between calls: a record with the style
 * may begin or extend it, and a line end, a limit, a change in the records or the loss of the
 * style draws and closes it. Records must therefore be passed in ascending order, without gaps.
 * Words are tracked the same way, with an open word that closes at the first record that cannot
 * belong to it.
 */
#include "Scripts/RichText/Layout/TextDecorations.h"

#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Layout/TextCharacterClasses.h"
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Markup/MarkupParser.h"
#include "Scripts/RichText/Text/Text.h"

#include <algorithm>

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::Color32Script;
using VorlaEngineScripts::Vector3Script;

constexpr int32_t kZeroWidthSpace = 0x200B;
constexpr float kLargeCoordinate = 2147483648.0f;

Color32Script Script(ColorRGBA32 c)
{
    return Color32Script{c.r, c.g, c.b, c.a};
}

Vector3Script Script(const Vector3f& v)
{
    return Vector3Script{v.x, v.y, v.z};
}

// Hyphens count as word characters, the soft and non-breaking ones included, so "well-known" is
// one word. Setting bit 0x20 folds the ASCII capitals onto the small letters, which leaves one
// range to test.
bool IsWordCode(int32_t c)
{
    if (c >= 0 && c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '-';
    return CharacterIsLetterOrDigit(c) || c == 0x2010 || c == 0x2011 || c == 0xAD;
}

bool IsBlank(int32_t c)
{
    return CharacterIsWhiteSpace(c) || c == kZeroWidthSpace;
}

bool IsLineBreak(int32_t c)
{
    return c == 10 || c == 13;
}

// A run may start at record i of line: a visible record up to the line's
// last visible one, not a line break, nor a separator ending the line.
bool MayBegin(int32_t i, int32_t c, const SCV_LineInfo& line)
{
    return i <= line.lastVisibleCharacterIndex && !IsLineBreak(c) && !(i == line.lastVisibleCharacterIndex && CharacterIsSeparator(c));
}

// A null result makes the callers use an offset of 0, which puts the line on the baseline itself.
const FaceInfo* FaceOf(const SCV_FontAsset* font)
{
    return font != nullptr ? font->fontInfo() : nullptr;
}
} // namespace

// The result of TextStateOf is dereferenced at once, so the text must already have its state.
TextDecorationPass::TextDecorationPass(TextScript* text, int32_t characterCount, int32_t lastVertIndex)
    : m_text(text), m_state(*TextStateOf(text)), m_count(characterCount), m_lastVertIndex(lastVertIndex)
{
}

bool TextDecorationPass::WithinLimits(int32_t i, const SCV_CharacterInfo& record) const
{
    if (i > m_text->m_maxVisibleCharacters || record.lineNumber > m_text->m_maxVisibleLines)
        return false;
    // Record pages count from 0 and m_pageToDisplay from 1: page 0 passes when 1 is displayed. In
    // the other overflow modes the page does not matter.
    return m_text->m_overflowMode != kOverflowPage || record.pageNumber + 1 == m_text->m_pageToDisplay;
}

// When a record lacks a style whose run is still open, the run ended with the record before it,
// hence i - 1. The highlight needs no index, as its box already covers the records it has taken
// in.
void TextDecorationPass::Decorate(int32_t i, const SCV_CharacterInfo& record, float offsetY, float xScale)
{
    const SCV_LineInfo& line = m_state.textInfo.lineInfo[record.lineNumber];
    if ((record.style & kFontStyleUnderline) != 0)
        Underline(i, record, line, xScale);
    else if (m_underline.begun)
        EndUnderline(i - 1, xScale);
    if ((record.style & kFontStyleStrikethrough) != 0)
        Strikethrough(i, record, line, offsetY, xScale);
    else if (m_strikethrough.begun)
    {
        const FaceInfo* face = FaceOf(record.fontAsset != nullptr ? record.fontAsset : TextFontAsset(m_text));
        EndStrikethrough(i - 1, face != nullptr ? face->strikethroughOffset : 0.0f, xScale);
    }
    if ((record.style & kFontStyleHighlight) != 0)
        Highlight(i, record, line);
    else if (m_highlight.begun)
        DrawHighlight();
}

// In "ab cd" the space at 2 closes the word 0 to 1, and the last record closes 3 to 4.
void TextDecorationPass::Words(int32_t i, const SCV_CharacterInfo& record)
{
    const int32_t c = record.character;
    if (IsWordCode(c))
    {
        if (!m_inWord)
        {
            m_wordFirst = i;
            m_inWord = true;
        }
        // No later record will come to close this word, so the last one does it and is itself
        // included.
        if (i == m_count - 1)
            CloseWord(m_wordFirst, i, record);
        return;
    }
    if (!m_inWord)
    {
        // A text that opens with a space or a symbol: an empty first word.
        if (i == 0 && (!CharacterIsPunctuation(c) || CharacterIsWhiteSpace(c) || c == kZeroWidthSpace || m_count == 1))
            CloseWord(m_wordFirst, i - 1, record);
        return;
    }
    // An apostrophe between two letters or digits of the text keeps the word.
    const dynamic_array<SCV_CharacterInfo>& records = m_state.textInfo.characterInfo;
    // In "don't" the mark has a letter on both sides, so the word stays open. In a text that is
    // just "dogs'" nothing follows the mark, and the word closes before it.
    if ((c == 0x27 || c == 0x2019) && i >= 1 && i + 1 < m_count && CharacterIsLetterOrDigit(records[i - 1].character) &&
        CharacterIsLetterOrDigit(records[i + 1].character))
        return;
    CloseWord(m_wordFirst, i - 1, record);
}

void TextDecorationPass::CloseWord(int32_t first, int32_t last, const SCV_CharacterInfo& at)
{
    SCV_TextInfo& info = m_state.textInfo;
    // The word is counted on the line of the record that closed it.
    SCV_LineInfo& line = info.lineInfo[at.lineNumber];
    if (info.wordCount >= static_cast<int32_t>(info.wordInfo.size()))
        info.wordInfo.resize_initialized(info.wordInfo.size() + 1);
    // The reference is taken after the resize, which may move the storage.
    SCV_WordInfo& word = info.wordInfo[info.wordCount];
    word.textComponent = m_text;
    word.firstCharacterIndex = first;
    word.lastCharacterIndex = last;
    // Both ends are inclusive: 3 to 4 gives 2, and the empty first word, 0 to -1, gives 0.
    word.characterCount = last - first + 1;
    ++info.wordCount;
    ++m_wordCount;
    ++line.wordCount;
    m_inWord = false;
}

void TextDecorationPass::Underline(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line, float xScale)
{
    UnderlineRun& run = m_underline;
    const int32_t c = record.character;
    const bool visible = WithinLimits(i, record);
    // Blanks affect neither the thickness nor the height of the line. This comes before the run
    // may begin, because the starting point reads the baseline worked out here.
    if (!IsBlank(c))
    {
        run.maxScale = std::max(run.maxScale, record.scale);
        if (record.pageNumber != run.lastPage)
            run.baseline = 32767.0f;
        const FaceInfo* face = FaceOf(TextFontAsset(m_text));
        const float offset = face != nullptr ? face->underlineOffset : 0.0f;
        // The line drops to suit the largest glyph so far: with an offset of -2 and a baseline of
        // 0, scales 1 and then 2 move it from -2 to -4. On a new page the value was first raised
        // to 32767, so the old page's height does not carry over.
        run.baseline = std::min(run.baseline, record.baseLine + offset * run.maxScale);
        run.lastPage = record.pageNumber;
    }
    if (!run.begun && visible && MayBegin(i, c, line))
    {
        run.begun = true;
        run.startScale = record.scale;
        // A run that starts on a blank may have no measured scale yet, so it takes that of its
        // first record.
        if (run.maxScale == 0.0f)
            run.maxScale = run.startScale;
        run.start = Vector3f(record.bottomLeft.x, run.baseline, 0.0f);
        run.color = record.underlineColor;
    }
    if (!run.begun)
        return;
    const dynamic_array<SCV_CharacterInfo>& records = m_state.textInfo.characterInfo;
    // The first matching case decides. At the line's end a trailing blank is left out by going
    // back to the last visible record; a record beyond the limits is left out with i - 1; before a
    // colour change the run ends here, and the next record may open one in its own colour.
    if (m_count == 1)
        EndUnderline(i, xScale);
    else if (i == line.lastCharacterIndex || i >= line.lastVisibleCharacterIndex)
        EndUnderline(IsBlank(c) ? line.lastVisibleCharacterIndex : i, xScale);
    else if (!visible)
        EndUnderline(i - 1, xScale);
    else if (i < m_count - 1 && !(run.color == records[i + 1].underlineColor))
        EndUnderline(i, xScale);
}

void TextDecorationPass::EndUnderline(int32_t r, float xScale)
{
    UnderlineRun& run = m_underline;
    // Callers may pass i - 1, which is -1 for the first record, so the index is held at 0 or
    // above.
    const SCV_CharacterInfo& record = m_state.textInfo.characterInfo[std::max(r, 0)];
    const Vector3f end(record.topRight.x, run.baseline, 0.0f);
    TextDrawUnderlineMesh(m_text, Script(run.start), Script(end), m_lastVertIndex, run.startScale, record.scale, run.maxScale, xScale,
                          Script(run.color));
    // The measurements start afresh for the next run; otherwise its line would keep this run's
    // scale and height.
    run.maxScale = 0.0f;
    run.baseline = 32767.0f;
    run.begun = false;
}

void TextDecorationPass::Strikethrough(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line, float offsetY, float xScale)
{
    StrikethroughRun& run = m_strikethrough;
    const int32_t c = record.character;
    // The offset comes from the record's own font, or from the text's font when the record has
    // none.
    const FaceInfo* face = FaceOf(record.fontAsset != nullptr ? record.fontAsset : TextFontAsset(m_text));
    const float offset = face != nullptr ? face->strikethroughOffset : 0.0f;
    const bool visible = WithinLimits(i, record);
    if (!run.begun && visible && MayBegin(i, c, line))
    {
        run.begun = true;
        run.pointSize = record.pointSize;
        run.scale = record.scale;
        run.start = Vector3f(record.bottomLeft.x, record.baseLine + offset * run.scale, 0.0f);
        run.color = record.strikethroughColor;
        run.baseline = record.baseLine;
    }
    if (!run.begun)
        return;
    const dynamic_array<SCV_CharacterInfo>& records = m_state.textInfo.characterInfo;
    // Null on the last record, which keeps the comparisons below from reading past the text.
    const SCV_CharacterInfo* next = i + 1 < m_count ? &records[i + 1] : nullptr;
    const SCV_FontAsset* font = record.fontAsset;
    // A strikethrough keeps one height and thickness, so it also ends before a record with another
    // point size, baseline or font. With a run at size 36 and a next record at 18, it ends at i,
    // and the smaller record may open its own.
    if (m_count == 1)
        EndStrikethrough(i, offset, xScale);
    else if (i == line.lastCharacterIndex)
        EndStrikethrough(IsBlank(c) ? line.lastVisibleCharacterIndex : i, offset, xScale);
    else if (next != nullptr && (next->pointSize != run.pointSize || !SCV_Math::Approximately(next->baseLine + offsetY, run.baseline)))
        EndStrikethrough(i > line.lastVisibleCharacterIndex ? line.lastVisibleCharacterIndex : i, offset, xScale);
    else if (next != nullptr && next->fontAsset != font)
        EndStrikethrough(i, offset, xScale);
    else if (!visible)
        EndStrikethrough(i - 1, offset, xScale);
}

void TextDecorationPass::EndStrikethrough(int32_t r, float offset, float xScale)
{
    StrikethroughRun& run = m_strikethrough;
    const SCV_CharacterInfo& record = m_state.textInfo.characterInfo[std::max(r, 0)];
    const Vector3f end(record.topRight.x, record.baseLine + offset * run.scale, 0.0f);
    // A run ends where the point size changes, so its one scale serves as the start, end and
    // largest scale.
    TextDrawUnderlineMesh(m_text, Script(run.start), Script(end), m_lastVertIndex, run.scale, run.scale, run.scale, xScale, Script(run.color));
    run.begun = false;
}

void TextDecorationPass::Highlight(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line)
{
    HighlightRun& run = m_highlight;
    const int32_t c = record.character;
    const bool visible = WithinLimits(i, record);
    if (visible && !run.begun && MayBegin(i, c, line))
    {
        run.begun = true;
        // The box starts inside out, so the first minimum and maximum take the record's own edges.
        run.start = Vector2f(kLargeCoordinate, kLargeCoordinate);
        run.end = Vector2f(-kLargeCoordinate, -kLargeCoordinate);
        run.color = record.highlightColor;
    }
    if (!run.begun)
        return;
    if (record.highlightColor == run.color)
    {
        // The box grows to cover each record of the same colour: x from 0 to 10 and then 10 to 22
        // gives 0 to 22.
        run.start = Vector2f(std::min(run.start.x, record.bottomLeft.x), std::min(run.start.y, record.descender));
        run.end = Vector2f(std::max(run.end.x, record.topRight.x), std::max(run.end.y, record.ascender));
    }
    else
    {
        // A colour change splits the run halfway between the two records.
        run.end.x = (run.end.x + record.bottomLeft.x) / 2.0f;
        run.start.y = std::min(run.start.y, record.descender);
        run.end.y = std::max(run.end.y, record.ascender);
        // With the old box ending at 20 and this record starting at 24, the old piece is drawn up
        // to 22. Drawing clears the begun flag, so it is set again for the new colour.
        DrawHighlight();
        run.begun = true;
        // Copied before the end is overwritten, so the new piece starts at the x where the old one
        // stopped and no gap shows between them.
        run.start = run.end;
        run.end = Vector2f(record.topRight.x, record.descender);
        run.color = record.highlightColor;
    }
    // The run stays open only while more visible records follow on this line, which gives every
    // line a box of its own. This comes last so that the current record is already in the box.
    if (!(visible && m_count > 1 && i != line.lastCharacterIndex && i < line.lastVisibleCharacterIndex))
        DrawHighlight();
}

void TextDecorationPass::DrawHighlight()
{
    HighlightRun& run = m_highlight;
    TextDrawTextHighlight(m_text, Vector3Script{run.start.x, run.start.y, 0.0f}, Vector3Script{run.end.x, run.end.y, 0.0f}, m_lastVertIndex,
                          Script(run.color));
    // The box and colour need no reset, since the next run sets them when it begins.
    run.begun = false;
}
} // namespace Scrivo
