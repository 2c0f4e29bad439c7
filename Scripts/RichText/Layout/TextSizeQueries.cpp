/*
 * Answers size questions about a text component in two ways: preferred sizes come from a run of
 * the measuring pass, rendered sizes and bounds from a walk over the character records of the last
 * layout. A measurement first resets the auto-size range and the width squeeze, then zeroes the
 * pass counter, then measures. Queries on the component's own text parse it first when its input
 * is out of date. Queries on another text overwrite the same input buffers and flag the component
 * for parsing, so the order of these steps matters.
 */
#include "Scripts/RichText/Layout/TextSizeQueries.h"

#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Text/Text.h"

#include <algorithm>

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::BoundsScript;
using VorlaEngineScripts::Vector2Script;

// s_largePositiveVector2 and s_largeNegativeVector2.
constexpr float kLargeVector = 2147483648.0f;
constexpr Vector2Script kUnbounded{kLargeVector, kLargeVector};

// The common set-up of every measurement; the size to measure at.
float MeasuringSetUp(TextScript* text)
{
    SCV_TextState& s = *TextStateOf(text);
    // With auto-sizing on, the search starts at the largest size and works down from there; a
    // measurement that ignores auto-sizing simply stays at that size.
    const float fontSize = text->m_enableAutoSizing ? text->m_fontSizeMax : text->m_fontSize;
    // The measuring pass narrows this pair while it searches for a size, so what an earlier
    // measurement left behind must be overwritten before the next one.
    s.m_minFontSize = text->m_fontSizeMin;
    s.m_maxFontSize = text->m_fontSizeMax;
    s.m_charWidthAdjDelta = 0.0f;
    return fontSize;
}

void ParseWhenNeeded(TextScript* text)
{
    // A truncated text is parsed again even when its input is unchanged: MeasureOnce sets that
    // flag when it has turned a soft hyphen in the buffer into '-', and the buffer then differs
    // from the source text.
    if (!text->m_isInputParsingRequired && !text->m_isTextTruncated)
        return;
    text->m_isCalculatingPreferredValues = true;
    TextParseInputText(text);
}

bool Measurable(TextScript* text)
{
    // Both are checked before anything is written, so a query that fails here leaves its dirty
    // flag set and a later call measures again.
    return SCV_Settings::instance() != nullptr && TextStateOf(text) != nullptr;
}

Vector2Script Measure(TextScript* text, float fontSize, Vector2Script margin, bool ignoreAutoSizing)
{
    return TextCalculatePreferredValues(text, fontSize, margin, ignoreAutoSizing);
}

// Another text converted into the component's buffers and sized for layout.
void PrepareOtherText(TextScript* text, DravikString* value)
{
    text->m_isCalculatingPreferredValues = true;
    SCV_TextState& s = *TextStateOf(text);
    // A null string is measured as an empty one, which also clears out the text that was in the
    // buffer before.
    if (value != nullptr)
        s.input.StringToCharArray(value->chars, value->length);
    else
        s.input.StringToCharArray(nullptr, 0);
    TextSetArraySizes(text);
}

BoundsScript BoundsOf(Vector2Script min, Vector2Script max)
{
    const float width = max.x - min.x;
    const float height = max.y - min.y;
    // Bounds are a centre and half sizes: min (0, -2) and max (10, 8) give the centre (5, 3) and
    // the extents (5, 5).
    return BoundsScript{{(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f, 0.0f}, {width / 2.0f, height / 2.0f, 0.0f}};
}

void Include(const SCV_CharacterInfo& c, Vector2Script& min, Vector2Script& max)
{
    // Horizontally a character counts from its origin to its advance, not from edge to edge of its
    // quad, so the spacing around the glyph is part of the size.
    min.x = std::min(min.x, c.origin);
    min.y = std::min(min.y, c.descender);
    max.x = std::max(max.x, c.xAdvance);
    max.y = std::max(max.y, c.ascender);
}

Vector2Script SizeOf(const BoundsScript& bounds)
{
    return {bounds.m_Extents.x * 2.0f, bounds.m_Extents.y * 2.0f};
}
} // namespace

float TextPreferredWidth(TextScript* text)
{
    if (!text->m_isPreferredWidthDirty)
        return text->m_preferredWidth;
    // The getter clears the dirty flag itself. When it returns 0 early the flag stays set, so that
    // 0 is stored but not trusted on the next call.
    text->m_preferredWidth = TextGetPreferredWidth(text);
    return text->m_preferredWidth;
}

float TextPreferredHeight(TextScript* text)
{
    if (!text->m_isPreferredHeightDirty)
        return text->m_preferredHeight;
    text->m_preferredHeight = TextGetPreferredHeight(text);
    return text->m_preferredHeight;
}

float TextGetPreferredWidth(TextScript* text)
{
    if (!Measurable(text))
        return 0.0f;
    const float fontSize = MeasuringSetUp(text);
    ParseWhenNeeded(text);
    text->m_recursiveCount = 0;
    // With no width limit in reach, lines end only at explicit breaks, and the result is the width
    // the text wants when nothing forces it to wrap.
    const float width = Measure(text, fontSize, kUnbounded, true).x;
    text->m_isPreferredWidthDirty = false;
    return width;
}

float TextGetPreferredHeight(TextScript* text)
{
    if (!Measurable(text))
        return 0.0f;
    const float fontSize = MeasuringSetUp(text);
    // A margin width of 0 stands for no width limit here; taken literally it would put a break
    // after nearly each character.
    const Vector2Script margin{text->m_marginWidth != 0.0f ? text->m_marginWidth : kLargePositiveFloat, kLargePositiveFloat};
    ParseWhenNeeded(text);
    text->m_recursiveCount = 0;
    // Unlike the width, the height lets the size search run when auto-sizing is on, because the
    // height depends on the size the text ends up with inside its width.
    const float height = Measure(text, fontSize, margin, !text->m_enableAutoSizing).y;
    text->m_isPreferredHeightDirty = false;
    return height;
}

float TextGetPreferredWidth(TextScript* text, Vector2Script margin)
{
    if (TextStateOf(text) == nullptr)
        return 0.0f;
    // Nothing is parsed here: the caller must have filled the input buffers, either with the
    // component's own text or through PrepareOtherText.
    const float fontSize = MeasuringSetUp(text);
    text->m_recursiveCount = 0;
    return Measure(text, fontSize, margin, true).x;
}

float TextGetPreferredHeight(TextScript* text, Vector2Script margin)
{
    if (TextStateOf(text) == nullptr)
        return 0.0f;
    const float fontSize = MeasuringSetUp(text);
    text->m_recursiveCount = 0;
    return Measure(text, fontSize, margin, true).y;
}

Vector2Script TextGetPreferredValues(TextScript* text)
{
    ParseWhenNeeded(text);
    // Width and height are two separate measurements, each with its own set-up, since the first
    // one leaves the size range and counters changed.
    const float width = TextGetPreferredWidth(text);
    return {width, TextGetPreferredHeight(text)};
}

Vector2Script TextGetPreferredValues(TextScript* text, float width, float height)
{
    ParseWhenNeeded(text);
    const Vector2Script margin{width, height};
    const float preferredWidth = TextGetPreferredWidth(text, margin);
    return {preferredWidth, TextGetPreferredHeight(text, margin)};
}

Vector2Script TextGetPreferredValues(TextScript* text, DravikString* value)
{
    if (TextStateOf(text) == nullptr)
        return {0.0f, 0.0f};
    PrepareOtherText(text, value);
    const float width = TextGetPreferredWidth(text, kUnbounded);
    const Vector2Script size{width, TextGetPreferredHeight(text, kUnbounded)};
    // The next rebuild shows the component's own text again.
    text->m_isInputParsingRequired = true;
    return size;
}

Vector2Script TextGetPreferredValues(TextScript* text, DravikString* value, float width, float height)
{
    if (TextStateOf(text) == nullptr)
        return {0.0f, 0.0f};
    PrepareOtherText(text, value);
    const Vector2Script margin{width, height};
    const float preferredWidth = TextGetPreferredWidth(text, margin);
    const Vector2Script size{preferredWidth, TextGetPreferredHeight(text, margin)};
    // The buffers still hold the other text. Without this flag ParseWhenNeeded could return early
    // and the next query would measure that text as the component's own.
    text->m_isInputParsingRequired = true;
    return size;
}

BoundsScript TextGetTextBounds(TextScript* text)
{
    const SCV_TextState* s = TextStateOf(text);
    // A count beyond the stored records gives empty bounds here, while the overload below clamps
    // the count and walks the records there are.
    if (s == nullptr || s->textInfo.characterCount > static_cast<int32_t>(s->textInfo.characterInfo.size()))
        return BoundsScript{};
    // The extremes start reversed, so the first character included replaces all four values.
    Vector2Script min{kLargeVector, kLargeVector};
    Vector2Script max{-kLargeVector, -kLargeVector};
    for (int32_t i = 0; i < s->textInfo.characterCount; ++i)
        if (s->textInfo.characterInfo[i].isVisible)
            Include(s->textInfo.characterInfo[i], min, max);
    return BoundsOf(min, max);
}

BoundsScript TextGetTextBounds(TextScript* text, bool onlyVisibleCharacters)
{
    const SCV_TextState* s = TextStateOf(text);
    if (s == nullptr)
        return BoundsScript{};
    const SCV_TextInfo& info = s->textInfo;
    const int32_t count = std::min(info.characterCount, static_cast<int32_t>(info.characterInfo.size()));
    Vector2Script min{kLargeVector, kLargeVector};
    Vector2Script max{-kLargeVector, -kLargeVector};
    for (int32_t i = 0; i < count; ++i)
    {
        const SCV_CharacterInfo& c = info.characterInfo[i];
        if (onlyVisibleCharacters)
        {
            if (i > text->m_maxVisibleCharacters || c.lineNumber > text->m_maxVisibleLines)
                break;
            if (!c.isVisible)
                continue;
        }
        Include(c, min, max);
    }
    return BoundsOf(min, max);
}

Vector2Script TextGetRenderedValues(TextScript* text)
{
    return SizeOf(TextGetTextBounds(text));
}

Vector2Script TextGetRenderedValues(TextScript* text, bool onlyVisibleCharacters)
{
    return SizeOf(TextGetTextBounds(text, onlyVisibleCharacters));
}
} // namespace Scrivo
