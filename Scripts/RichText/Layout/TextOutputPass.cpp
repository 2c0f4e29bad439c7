#include "Scripts/RichText/Layout/TextOutputPass.h"

#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Text/ArraySizes.h"
#include "Scripts/RichText/Text/Text.h"

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::ObjectScript;

Vector3f Offset(const Vector3f& v, const Vector3f& offset)
{
    return Vector3f(v.x + offset.x, v.y + offset.y, v.z + offset.z);
}
} // namespace

void TextOutputPass(TextScript* text, TextComponentSizing& kind, const CharacterPassResult& pass)
{
    SCV_TextState& s = *TextStateOf(text);
    SCV_TextInfo& info = s.textInfo;
    const int32_t count = pass.characterCount;
    const float w = pass.widthScale;
    const Vector2f& extentsMin = pass.extentsMin;
    const Vector2f& extentsMax = pass.extentsMax;
    const float firstLineAscender = pass.firstLineAscender;
    const float lowestDescender = pass.maxVisibleDescender;

    // The output pass: the vertical anchor from the rectangle's left corners.
    Vector3f bottomLeftCorner(0, 0, 0), topLeftCorner(0, 0, 0);
    if (const VorlaEngineScripts::Vector3Script* corners = kind.LocalCorners(text))
    {
        bottomLeftCorner = Vector3f(corners[0].x, corners[0].y, corners[0].z);
        topLeftCorner = Vector3f(corners[1].x, corners[1].y, corners[1].z);
    }
    const VorlaEngineScripts::Vector4Script margin = text->m_margin;
    const float topEdge = firstLineAscender;
    const float bottomEdge = lowestDescender;
    const Vector3f middle((bottomLeftCorner.x + topLeftCorner.x) / 2, (bottomLeftCorner.y + topLeftCorner.y) / 2, 0);
    Vector3f anchor(0, 0, 0);
    switch (text->m_textAlignment & 0xFF00)
    {
    case 256: anchor = Vector3f(topLeftCorner.x + margin.x, topLeftCorner.y - topEdge - margin.y, 0); break;
    case 512: anchor = Vector3f(middle.x + margin.x, middle.y - (margin.y + topEdge + bottomEdge - margin.w) / 2, 0); break;
    case 1024: anchor = Vector3f(bottomLeftCorner.x + margin.x, bottomLeftCorner.y - bottomEdge + margin.w, 0); break;
    case 2048: anchor = Vector3f(middle.x + margin.x, middle.y, 0); break;
    case 4096: anchor = Vector3f(middle.x + margin.x, middle.y - (extentsMax.y + margin.y + extentsMin.y - margin.w) / 2, 0); break;
    default: break;
    }
    const float packScale = kind.PackingScale(text);
    for (int32_t i = 0; i < count; ++i)
    {
        SCV_CharacterInfo& record = info.characterInfo[i];
        const SCV_LineInfo& line = info.lineInfo[record.lineNumber];
        float horizontal = line.marginLeft;
        switch (line.alignment & 0xFF)
        {
        case 2: horizontal = line.marginLeft + line.width / 2 - line.maxAdvance / 2; break;
        case 4: horizontal = line.marginLeft + line.width - line.maxAdvance; break;
        case 32: horizontal = line.marginLeft + line.width / 2 - (line.lineExtents.min.x + line.lineExtents.max.x) / 2; break;
        default: break;
        }
        const Vector3f offset(anchor.x + horizontal, anchor.y, 0.0f);
        if (record.isVisible && record.elementType == kTextElementTypeCharacter)
        {
            // Character mapping: x 0, 0, 1, 1 and y 0, 1, 1, 0 over BL, TL, TR, BR, packed with the scale.
            float xScale = record.scale * w;
            if (!record.isUsingAlternateTypeface && (record.style & kFontStyleBold) != 0)
                xScale = -xScale;
            xScale *= packScale;
            const float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
            record.vertex_BL.uv2 = Vector2f(PackUV(x0, y0), xScale);
            record.vertex_TL.uv2 = Vector2f(PackUV(x0, y1), xScale);
            record.vertex_TR.uv2 = Vector2f(PackUV(x1, y1), xScale);
            record.vertex_BR.uv2 = Vector2f(PackUV(x1, y0), xScale);
            if (i < text->m_maxVisibleCharacters && record.lineNumber < text->m_maxVisibleLines)
            {
                record.vertex_BL.position = Offset(record.vertex_BL.position, offset);
                record.vertex_TL.position = Offset(record.vertex_TL.position, offset);
                record.vertex_TR.position = Offset(record.vertex_TR.position, offset);
                record.vertex_BR.position = Offset(record.vertex_BR.position, offset);
            }
            else
            {
                record.vertex_BL.position = record.vertex_TL.position = record.vertex_TR.position = record.vertex_BR.position = Vector3f(0, 0, 0);
                record.isVisible = false;
            }
            TextFillCharacterVertexBuffers(text, i, 0);
        }
        record.bottomLeft = Offset(record.bottomLeft, offset);
        record.topLeft = Offset(record.topLeft, offset);
        record.topRight = Offset(record.topRight, offset);
        record.bottomRight = Offset(record.bottomRight, offset);
        record.origin += offset.x;
        record.xAdvance += offset.x;
        record.ascender += offset.y;
        record.descender += offset.y;
        record.baseLine += offset.y;
    }
    info.characterCount = count;
    info.spriteCount = s.m_spriteCount;
    info.lineCount = s.m_lineNumber + 1;
    info.wordCount = 1;
    info.pageCount = 1;
    if (text->m_renderMode == kTextRenderAll)
        kind.Upload(text);
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
}
} // namespace Scrivo
