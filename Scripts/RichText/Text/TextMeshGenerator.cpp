#include "Scripts/RichText/Text/TextMeshGenerator.h"

#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/Layout/TextOutputPass.h"
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Text/ArraySizes.h"
#include "Scripts/RichText/Text/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::Color32Script;
using VorlaEngineScripts::ColorScript;
using VorlaEngineScripts::ObjectScript;

constexpr int32_t kZeroWidthSpace = 0x200B;
constexpr int32_t kSoftHyphen = 0xAD;
constexpr float kLargeExtent = 2147483648.0f;

bool IsWhiteSpace(int32_t c)
{
    return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The Unicode space separators.
bool IsSeparator(int32_t c)
{
    return c == 32 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool IsLower(int32_t c)
{
    return c < kCaseTableLength && ToUpperFast(char16_t(c)) != c;
}

bool IsUpper(int32_t c)
{
    return c < kCaseTableLength && ToLowerFast(char16_t(c)) != c;
}

uint8_t ToByte(float channel)
{
    return static_cast<uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f);
}

Color32Script ToColor32(const ColorScript& c)
{
    return Color32Script{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

ColorRGBA32 Native(Color32Script c)
{
    return ColorRGBA32(c.r, c.g, c.b, c.a);
}


void Finish(TextScript* text)
{
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
}
} // namespace

void GenerateTextMeshFor(TextScript* text, TextComponentSizing& kind)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return;
    SCV_TextState& s = *state;
    SCV_MarkupState& m = s.markup;
    SCV_TextInfo& info = s.textInfo;
    SCV_FontAsset* font = TextFontAsset(text);
    if (font == nullptr || font->characterDictionary() == nullptr || font->fontInfo() == nullptr)
    {
        const int32_t id = VorlaEngineScripts::GetInstanceID(reinterpret_cast<ObjectScript*>(text));
        const std::string message = kNoFontAssetWarning[0] + std::to_string(id) + kNoFontAssetWarning[1];
        VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(text));
        return;
    }
    info.Clear();
    dynamic_array<int32_t>& buffer = s.input.m_codePointBuffer;
    if (buffer.empty() || buffer[0] == 0)
    {
        kind.ClearMesh(text);
        text->m_preferredWidth = text->m_preferredHeight = 0.0f;
        Finish(text);
        return;
    }

    // Reset.
    TextPrepareState(text);
    m.m_currentFontAsset = font;
    m.m_currentMaterial = text->m_sharedMaterial != nullptr ? dynamic_pptr_cast<Material>(text->m_sharedMaterial->m_CachedPtr) : nullptr;
    m.m_currentMaterialIndex = 0;
    m.m_materialReferenceStack.SetDefault(MaterialReference(0, font, nullptr, m.m_currentMaterial, s.m_padding));
    const FaceInfo& face = *font->fontInfo();
    const float unit = kind.UnitScale(text);
    const float baseScale = text->m_fontSize / face.pointSize * face.scale * unit;
    m.m_fontScale = baseScale;
    m.m_fontScaleMultiplier = 1.0f;
    m.m_currentFontSize = text->m_fontSize;
    m.m_sizeStack.SetDefault(text->m_fontSize);
    m.m_currentFontStyle = text->m_fontStyle;
    m.m_fontStyleStack.Clear();
    m.m_currentFontWeight = (text->m_fontStyle & kFontStyleBold) != 0 ? 700 : text->m_fontWeight;
    m.m_fontWeightStack.SetDefault(m.m_currentFontWeight);
    m.m_lineAlignment = text->m_textAlignment;
    m.m_lineAlignmentStack.SetDefault(text->m_textAlignment);
    m.m_baselineOffset = 0.0f;
    m.m_baselineOffsetStack.Clear();
    text->m_fontColor32 = ToColor32(text->m_fontColor);
    m.m_markupColor = m.m_underlineColor = m.m_strikethroughColor = text->m_fontColor32;
    m.m_colorStack.SetDefault(m.m_markupColor);
    m.m_underlineColorStack.SetDefault(m.m_markupColor);
    m.m_strikethroughColorStack.SetDefault(m.m_markupColor);
    m.m_highlightColorStack.SetDefault(m.m_markupColor);
    m.m_colorGradientStack.SetDefault(nullptr);
    m.m_isCharacterMatrixSet = false;
    m.m_lineOffset = 0.0f;
    m.m_lineHeight = kLineHeightUnset;
    m.m_tagCharacterSpacing = 0.0f;
    m.m_monoSpacing = 0.0f;
    m.m_xAdvance = 0.0f;
    m.m_tagLineIndent = 0.0f;
    m.m_tagIndent = 0.0f;
    m.m_indentStack.SetDefault(0.0f);
    m.m_isTagParsingSuspended = false;
    m.m_characterCount = 0;
    m.m_marginLeft = m.m_marginRight = 0.0f;
    m.m_width = -1.0f;
    m.m_pageNumber = 0;
    text->m_firstOverflowCharacterIndex = -1;
    s.m_lineNumber = 0;
    s.m_firstCharacterOfLine = 0;
    s.m_firstVisibleCharacterOfLine = 0;
    s.m_lastCharacterOfLine = 0;
    s.m_lastVisibleCharacterOfLine = 0;
    s.m_lineVisibleCharacterCount = 0;
    s.m_maxLineAscender = kLargeNegativeFloat;
    s.m_maxLineDescender = kLargePositiveFloat;
    info.ClearLineInfo();
    if (info.lineInfo.empty())
        info.ResizeLineExtents(2);
    Vector2f extentsMin(kLargeExtent, kLargeExtent), extentsMax(-kLargeExtent, -kLargeExtent);
    float firstLineAscender = 0.0f;
    float lowestDescender = 0.0f;
    const float lineGap = face.lineHeight - (face.ascender - face.descender);
    const float areaWidth = text->m_marginWidth + 0.0001f;
    const int32_t total = s.m_totalCharacterCount;
    const float w = 1.0f - s.m_charWidthAdjDelta;
    float elementAscender = 0.0f;

    // The character pass.
    const int32_t length = static_cast<int32_t>(buffer.size());
    for (int32_t i = 0; i < length && buffer[i] != 0 && m.m_characterCount < total; ++i)
    {
        int32_t c = buffer[i];
        SCV_CharacterInfo& record = info.characterInfo[m.m_characterCount];
        if (c == '<' && text->m_isRichText)
        {
            m.m_textElementType = kTextElementCharacter;
            int32_t end = -1;
            if (ValidateHtmlTag(m, buffer.data(), length, i + 1, end))
            {
                i = end;
                if (m.m_textElementType == kTextElementCharacter)
                    continue;
            }
        }
        if (m.m_characterCount < text->m_firstVisibleCharacter)
        {
            record.isVisible = false;
            record.character = static_cast<char16_t>(kZeroWidthSpace);
            ++m.m_characterCount;
            continue;
        }
        // Sprites are laid out by a later pass: their records stay empty here.
        if (record.elementType == kTextElementTypeSprite)
        {
            record.isVisible = false;
            m.m_textElementType = kTextElementCharacter;
            ++m.m_characterCount;
            continue;
        }
        float smallCaps = 1.0f;
        const int32_t style = m.m_currentFontStyle;
        if ((style & kFontStyleUpperCase) != 0)
        {
            if (IsLower(c))
                c = ToUpperFast(char16_t(c));
        }
        else if ((style & kFontStyleLowerCase) != 0)
        {
            if (IsUpper(c))
                c = ToLowerFast(char16_t(c));
        }
        else if (((style | text->m_fontStyle) & kFontStyleSmallCaps) != 0 && IsLower(c))
        {
            c = ToUpperFast(char16_t(c));
            smallCaps = 0.8f;
        }
        const SCV_TextElement* glyph = record.textElement;
        if (glyph == nullptr)
            continue;
        s.m_cachedTextElement = static_cast<const SCV_Glyph*>(glyph);
        SCV_FontAsset* current = record.fontAsset != nullptr && record.fontAsset->fontInfo() != nullptr ? record.fontAsset : font;
        m.m_currentFontAsset = current;
        m.m_currentMaterialIndex = record.materialReferenceIndex;
        const FaceInfo& currentFace = *current->fontInfo();
        m.m_fontScale = m.m_currentFontSize * smallCaps / currentFace.pointSize * currentFace.scale * unit;
        const float scale = m.m_fontScale * m.m_fontScaleMultiplier * glyph->scale;
        const float s0 = c == kSoftHyphen ? 0.0f : scale;
        record.elementType = kTextElementTypeCharacter;
        record.scale = scale;
        const float padding = m.m_currentMaterialIndex == 0 ? s.m_padding : 0.0f;
        const float stylePadding = 0.0f;
        record.character = static_cast<char16_t>(c);
        record.pointSize = m.m_currentFontSize;
        record.color = Native(m.m_markupColor);
        record.underlineColor = Native(m.m_underlineColor);
        record.strikethroughColor = Native(m.m_strikethroughColor);
        record.highlightColor = Native(m.m_highlightColor);
        record.style = m.m_currentFontStyle;
        record.index = i;
        const bool bold = !record.isUsingAlternateTypeface && ((m.m_currentFontStyle | text->m_fontStyle) & kFontStyleBold) != 0;
        const float boldFactor = bold ? 1.0f + current->boldSpacing * 0.01f : 1.0f;
        const float fontSpacing = current->normalSpacingOffset;

        // Quad.
        const float left = m.m_xAdvance + (glyph->xOffset - padding - stylePadding) * s0 * w;
        const float top = (padding + currentFace.baseline + glyph->yOffset) * s0 - m.m_lineOffset + m.m_baselineOffset;
        const float bottom = top - (glyph->height + 2.0f * padding) * s0;
        const float right = left + (glyph->width + 2.0f * padding + 2.0f * stylePadding) * s0 * w;
        record.topLeft = Vector3f(left, top, 0.0f);
        record.bottomLeft = Vector3f(left, bottom, 0.0f);
        record.topRight = Vector3f(right, top, 0.0f);
        record.bottomRight = Vector3f(right, bottom, 0.0f);
        record.origin = m.m_xAdvance;
        record.baseLine = m.m_baselineOffset - m.m_lineOffset;
        record.aspectRatio = top != bottom ? (right - left) / (top - bottom) : 0.0f;

        // Vertical metrics.
        const float sm = s0 / smallCaps;
        elementAscender = currentFace.ascender * sm + m.m_baselineOffset;
        record.ascender = elementAscender - m.m_lineOffset;
        s.m_maxLineAscender = std::max(s.m_maxLineAscender, elementAscender);
        const float elementDescender = currentFace.descender * sm + m.m_baselineOffset;
        record.descender = elementDescender - m.m_lineOffset;
        s.m_maxLineDescender = std::min(s.m_maxLineDescender, elementDescender);
        if (s.m_lineNumber == 0)
            firstLineAscender = std::max(firstLineAscender, elementAscender);

        // Visibility and vertices.
        SCV_LineInfo& line = info.lineInfo[s.m_lineNumber];
        record.isVisible = false;
        const bool visible = c == 9 || c == 0xA0 || c == 0x2007 || (!IsWhiteSpace(c) && c != kZeroWidthSpace);
        if (visible)
        {
            record.isVisible = true;
            line.marginLeft = m.m_marginLeft;
            if (c == 9 || c == 0xA0 || c == 0x2007)
            {
                record.isVisible = false;
                s.m_lastVisibleCharacterOfLine = m.m_characterCount;
                ++line.spaceCount;
                ++info.spaceCount;
            }
            else
            {
                const Color32Script color = text->m_overrideHtmlColors ? text->m_fontColor32 : m.m_markupColor;
                TextSaveGlyphVertexInfo(text, padding, stylePadding, color);
                if (s.m_lineVisibleCharacterCount == 0)
                    s.m_firstVisibleCharacterOfLine = m.m_characterCount;
                ++s.m_lineVisibleCharacterCount;
                s.m_lastVisibleCharacterOfLine = m.m_characterCount;
            }
        }
        else if (c == 10 || (IsSeparator(c) && c != kSoftHyphen && c != kZeroWidthSpace && c != 0x2060))
        {
            ++line.spaceCount;
            ++info.spaceCount;
        }
        record.lineNumber = s.m_lineNumber;
        record.pageNumber = 0;
        if ((c != 10 && c != 13) || line.characterCount == 1)
            line.alignment = m.m_lineAlignment;

        // Advance.
        if (c == 9)
        {
            const float tabSize = currentFace.tabWidth * s0;
            const float next = std::ceil(m.m_xAdvance / tabSize) * tabSize;
            m.m_xAdvance = next > m.m_xAdvance ? next : m.m_xAdvance + tabSize;
        }
        else
        {
            m.m_xAdvance += (m.m_tagCharacterSpacing + s0 * (fontSpacing + text->m_characterSpacing + boldFactor * glyph->xAdvance)) * w;
            if (IsWhiteSpace(c) || c == kZeroWidthSpace)
                m.m_xAdvance += s0 * text->m_wordSpacing;
        }
        record.xAdvance = m.m_xAdvance;
        if (c == 13)
            m.m_xAdvance = m.m_tagIndent;

        // Line end.
        if (c == 10 || m.m_characterCount == total - 1)
        {
            const float lineAscender = s.m_maxLineAscender - m.m_lineOffset;
            const float lineDescender = s.m_maxLineDescender - m.m_lineOffset;
            lowestDescender = std::min(lowestDescender, lineDescender);
            line.firstCharacterIndex = s.m_firstCharacterOfLine;
            line.firstVisibleCharacterIndex = s.m_firstVisibleCharacterOfLine = std::max(s.m_firstCharacterOfLine, s.m_firstVisibleCharacterOfLine);
            line.lastCharacterIndex = s.m_lastCharacterOfLine = m.m_characterCount;
            line.lastVisibleCharacterIndex = s.m_lastVisibleCharacterOfLine = std::max(s.m_lastVisibleCharacterOfLine, s.m_firstVisibleCharacterOfLine);
            line.characterCount = line.lastCharacterIndex - line.firstCharacterIndex + 1;
            line.visibleCharacterCount = s.m_lineVisibleCharacterCount;
            const SCV_CharacterInfo& firstVisible = info.characterInfo[line.firstVisibleCharacterIndex];
            const SCV_CharacterInfo& lastVisible = info.characterInfo[line.lastVisibleCharacterIndex];
            line.lineExtents = Extents(Vector2f(firstVisible.bottomLeft.x, lineDescender), Vector2f(lastVisible.topRight.x, lineAscender));
            line.length = line.lineExtents.max.x - padding * s0;
            line.width = areaWidth - m.m_marginLeft - m.m_marginRight;
            line.maxAdvance = (lastVisible.isVisible ? lastVisible.xAdvance : info.characterInfo[s.m_lastCharacterOfLine].xAdvance) -
                              s0 * (text->m_characterSpacing + fontSpacing) - m.m_tagCharacterSpacing;
            line.baseline = -m.m_lineOffset;
            line.ascender = lineAscender;
            line.descender = lineDescender;
            line.lineHeight = lineAscender - lineDescender + lineGap * baseScale;
            s.m_firstCharacterOfLine = m.m_characterCount + 1;
            s.m_lineVisibleCharacterCount = 0;
            if (c == 10)
            {
                ++s.m_lineNumber;
                if (s.m_lineNumber >= static_cast<int32_t>(info.lineInfo.size()))
                    info.ResizeLineExtents(s.m_lineNumber);
                m.m_lineOffset += elementAscender - s.m_maxLineDescender +
                                  (lineGap + text->m_lineSpacing + text->m_paragraphSpacing + s.m_lineSpacingDelta) * baseScale;
                s.m_maxLineAscender = kLargeNegativeFloat;
                s.m_maxLineDescender = kLargePositiveFloat;
                m.m_xAdvance = m.m_tagLineIndent + m.m_tagIndent;
            }
        }
        if (record.isVisible)
        {
            extentsMin = Vector2f(std::min(extentsMin.x, record.bottomLeft.x), std::min(extentsMin.y, record.bottomLeft.y));
            extentsMax = Vector2f(std::max(extentsMax.x, record.topRight.x), std::max(extentsMax.y, record.topRight.y));
        }
        ++m.m_characterCount;
    }
    s.m_isCharacterWrappingEnabled = false;
    const int32_t count = m.m_characterCount;
    if (count == 0)
    {
        kind.ClearMesh(text);
        Finish(text);
        return;
    }

    CharacterPassResult pass;
    pass.extentsMin = extentsMin;
    pass.extentsMax = extentsMax;
    pass.firstLineAscender = firstLineAscender;
    pass.maxVisibleDescender = lowestDescender;
    pass.widthScale = w;
    pass.characterCount = count;
    TextOutputPass(text, kind, pass);
}
} // namespace Scrivo
