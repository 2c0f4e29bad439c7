/*
 * Turns laid-out character records into final geometry. TextOutputPass works out one anchor for
 * the text, then walks the records once: LineOffsets gives the horizontal shift, MapCharacter and
 * PackCharacter fill the second texture coordinates, the limits decide visibility, and the quad is
 * appended before the record itself is moved. Order matters, because mapping and alignment read
 * positions and line extents that are not yet moved, while MoveLine and the decoration pass read
 * records that are. LineOffsets and the decoration pass carry state from record to record, so the
 * loop has to run in index order.
 */
#include "Scripts/RichText/Layout/TextOutputPass.h"

#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Layout/TextCharacterClasses.h"
#include "Scripts/RichText/Layout/TextDecorations.h"
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Text/ArraySizes.h"
#include "Scripts/RichText/Text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::ObjectScript;

// The parts of a text alignment value.
enum : int32_t
{
    // One bit each, in the low byte; HorizontalPart relies on that to reject combinations.
    kAlignLeft = 1,
    kAlignCenter = 2,
    kAlignRight = 4,
    kAlignJustified = 8,
    kAlignFlush = 16,
    kAlignGeometry = 32,
};

// The vertical parts lie above the low byte, so a full alignment is one of these plus one
// horizontal part: top left is 256 + 1 = 257.
enum : int32_t
{
    kAlignTop = 256,
    kAlignMiddle = 512,
    kAlignBottom = 1024,
    kAlignBaseline = 2048,
    kAlignMidline = 4096,
    kAlignCapline = 8192,
};

// Texture mapping modes.
enum : int32_t
{
    kMappingCharacter = 0,
    kMappingLine = 1,
    kMappingParagraph = 2,
    kMappingMatchAspect = 3,
};

// kAlignMiddle + kAlignJustified, 512 + 8. MapCharacter gives this one value the paragraph formula
// even in line mapping.
constexpr int32_t kMiddleJustified = 520;

// PackUV of the unit square's corners.
constexpr float kPackedBottomLeft = 0.0f;
// y fills the steps 0 to 511 and x the multiples of 4096 above them. The largest value, 511 * 4096
// + 511 = 2093567, is below 2^24, so a float holds it exactly.
constexpr float kPackedTopLeft = 511.0f;
constexpr float kPackedTopRight = 511.0f * 4096.0f + 511.0f;
constexpr float kPackedBottomRight = 511.0f * 4096.0f;

// The horizontal part of one of the 36 recognised values, or 0.
int32_t HorizontalPart(int32_t value)
{
    // 520 splits into 512 and 8 and gives 8. 259 splits into 256 and 3, which is two horizontal
    // bits, and gives 0.
    const int32_t vertical = value & ~0xFF;
    const int32_t horizontal = value & 0xFF;
    const bool verticalKnown = vertical == kAlignTop || vertical == kAlignMiddle || vertical == kAlignBottom || vertical == kAlignBaseline ||
                               vertical == kAlignMidline || vertical == kAlignCapline;
    // h & (h - 1) clears the lowest set bit, so zero means a single bit was set: 8 & 7 = 0, but 3
    // & 2 = 2. The upper bound keeps out the single bits 64 and 128.
    const bool horizontalKnown = horizontal != 0 && (horizontal & (horizontal - 1)) == 0 && horizontal <= kAlignGeometry;
    return verticalKnown && horizontalKnown ? horizontal : 0;
}

// Both halves must be known: 256 alone has no horizontal part, so it gives 0 here too and the text
// keeps a zero anchor.
int32_t VerticalPart(int32_t value)
{
    return HorizontalPart(value) != 0 ? value & ~0xFF : 0;
}

Vector3f Offset(const Vector3f& v, const Vector3f& offset)
{
    return Vector3f(v.x + offset.x, v.y + offset.y, v.z + offset.z);
}

// The integer part of a mapping coordinate; one that is no number has none.
int32_t WholePart(float v)
{
    // 2147483520 is the largest float below 2^31. Casting a float outside the int32_t range is
    // undefined, so such values give 0 as well. The cast cuts toward zero: -1.25 gives -1.
    return std::isfinite(v) && std::fabs(v) < 2147483520.0f ? static_cast<int32_t>(v) : 0;
}

// True for the codes below 32 and for 127 to 159. Justify uses it to see that a line ends in a
// control character, such as a line feed, and should not be stretched.
bool IsControl(int32_t c)
{
    return c < 32 || (c >= 127 && c < 160);
}

// The second texture coordinates of a glyph by the text's two mapping modes,
// from the vertex positions the character pass saved (BL, TL, TR, BR).
void MapCharacter(TextScript* text, SCV_CharacterInfo& record, const SCV_LineInfo& line, const Extents& textExtents, float justificationX,
                  int32_t lineNumber)
{
    // Starting from the record's present coordinates means that a mapping value outside the four
    // modes leaves its axis as it was.
    Vector2f uv[4] = {record.vertex_BL.uv2, record.vertex_TL.uv2, record.vertex_TR.uv2, record.vertex_BR.uv2};
    const Vector3f pos[4] = {record.vertex_BL.position, record.vertex_TL.position, record.vertex_TR.position, record.vertex_BR.position};
    // Only the line and paragraph mappings read the offset.
    const bool offsetRead = text->m_horizontalMapping != kMappingCharacter || text->m_verticalMapping != kMappingCharacter;
    const float lineOffsetUV = offsetRead ? std::fmod(text->m_uvLineOffset * static_cast<float>(lineNumber), 1.0f) : 0.0f;
    const float textWidth = textExtents.max.x - textExtents.min.x;
    const float textHeight = textExtents.max.y - textExtents.min.y;
    // The saved positions have not had the line's shift yet, so it is added here. The text's
    // anchor is left out, since the extents were measured without it.
    auto paragraphX = [&](const Vector3f& p) { return (p.x + justificationX - textExtents.min.x) / textWidth + lineOffsetUV; };
    switch (text->m_horizontalMapping)
    {
    case kMappingCharacter:
        uv[0].x = uv[1].x = 0.0f;
        uv[2].x = uv[3].x = 1.0f;
        break;
    case kMappingLine:
        // Positions and line extents are both still unmoved here, so they can be subtracted
        // directly. This holds only while MoveLine runs after the line's records have been mapped.
        for (int k = 0; k < 4; ++k)
            uv[k].x = text->m_textAlignment == kMiddleJustified
                          ? paragraphX(pos[k])
                          : (pos[k].x - line.lineExtents.min.x) / (line.lineExtents.max.x - line.lineExtents.min.x) + lineOffsetUV;
        break;
    case kMappingParagraph:
        for (int k = 0; k < 4; ++k)
            uv[k].x = paragraphX(pos[k]);
        break;
    case kMappingMatchAspect:
    {
        // x is derived from y in this mode, so the left corners get a provisional y first. The
        // vertical switch further down then sets the final y.
        switch (text->m_verticalMapping)
        {
        case kMappingCharacter:
            uv[0].y = 0.0f;
            uv[1].y = 1.0f;
            break;
        case kMappingLine:
        {
            const float h = line.lineExtents.max.y - line.lineExtents.min.y;
            uv[0].y = (pos[0].y - line.lineExtents.min.y) / h + lineOffsetUV;
            uv[1].y = (pos[1].y - line.lineExtents.min.y) / h + lineOffsetUV;
            break;
        }
        case kMappingParagraph:
            uv[0].y = (pos[0].y - textExtents.min.y) / textHeight + lineOffsetUV;
            uv[1].y = (pos[1].y - textExtents.min.y) / textHeight + lineOffsetUV;
            break;
        // Each axis would need the other one first. After the error is logged the calculation goes
        // on with the y already in the record.
        case kMappingMatchAspect:
            VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogError, kBothMappingsMatchAspectError,
                                             reinterpret_cast<ObjectScript*>(text));
            break;
        default: break;
        }
        const float a = record.aspectRatio;
        // Centres the scaled span on 0.5. With y from 0 to 1 and a ratio of 0.5, xDelta is 0.25
        // and x runs from 0.25 to 0.75, before the line offset is added.
        const float xDelta = (1.0f - (uv[0].y + uv[1].y) * a) / 2.0f;
        const float left = uv[0].y * a + xDelta + lineOffsetUV;
        const float right = uv[1].y * a + xDelta + lineOffsetUV;
        uv[0].x = uv[1].x = left;
        uv[2].x = uv[3].x = right;
        break;
    }
    default: break;
    }
    // Has to follow the horizontal switch, because the match-aspect case reads the x values set
    // there.
    switch (text->m_verticalMapping)
    {
    case kMappingCharacter:
        uv[0].y = 0.0f;
        uv[1].y = uv[2].y = 1.0f;
        uv[3].y = 0.0f;
        break;
    case kMappingLine:
    {
        // The span is the line's ascender to descender, not its extents as in the provisional y
        // above, and no line offset is added.
        const float h = line.ascender - line.descender;
        uv[0].y = uv[3].y = (pos[0].y - line.descender) / h;
        uv[1].y = uv[2].y = (pos[1].y - line.descender) / h;
        break;
    }
    case kMappingParagraph:
        uv[0].y = uv[3].y = (pos[0].y - textExtents.min.y) / textHeight;
        uv[1].y = uv[2].y = (pos[1].y - textExtents.min.y) / textHeight;
        break;
    case kMappingMatchAspect:
    {
        const float a = record.aspectRatio;
        // The same centring with the axes exchanged: x from 0 to 1 and a ratio of 2 give yDelta
        // 0.25 and y from 0.25 to 0.75.
        const float yDelta = (1.0f - (uv[0].x + uv[2].x) / a) / 2.0f;
        uv[0].y = uv[3].y = yDelta + uv[0].x / a;
        uv[1].y = uv[2].y = yDelta + uv[2].x / a;
        break;
    }
    default: break;
    }
    record.vertex_BL.uv2 = uv[0];
    record.vertex_TL.uv2 = uv[1];
    record.vertex_TR.uv2 = uv[2];
    record.vertex_BR.uv2 = uv[3];
}

// What MapCharacter and PackCharacter give when both mappings are per
// character: the corners (0, 0), (0, 1), (1, 1), (1, 0), packed.
void PackUnitSquare(SCV_CharacterInfo& record, float xScale)
{
    record.vertex_BL.uv2 = Vector2f(kPackedBottomLeft, xScale);
    record.vertex_TL.uv2 = Vector2f(kPackedTopLeft, xScale);
    record.vertex_TR.uv2 = Vector2f(kPackedTopRight, xScale);
    record.vertex_BR.uv2 = Vector2f(kPackedBottomRight, xScale);
}

// Both mapped coordinates packed into x at 1/511, the signed scale in y.
void PackCharacter(SCV_CharacterInfo& record, float xScale)
{
    // The plain unit square has known packed values, so the four PackUV calls can be skipped.
    if (record.vertex_BL.uv2 == Vector2f(0.0f, 0.0f) && record.vertex_TR.uv2 == Vector2f(1.0f, 1.0f))
    {
        PackUnitSquare(record, xScale);
        return;
    }
    // Both corners lose the whole part of the bottom left one, which keeps the span: 2.25 to 2.75
    // becomes 0.25 to 0.75. Reducing each corner by itself would turn 0.5 to 1.0 into 0.5 to 0.
    const int32_t dx = WholePart(record.vertex_BL.uv2.x);
    const int32_t dy = WholePart(record.vertex_BL.uv2.y);
    const float x0 = record.vertex_BL.uv2.x - dx, y0 = record.vertex_BL.uv2.y - dy;
    const float x1 = record.vertex_TR.uv2.x - dx, y1 = record.vertex_TR.uv2.y - dy;
    record.vertex_BL.uv2 = Vector2f(PackUV(x0, y0), xScale);
    record.vertex_TL.uv2 = Vector2f(PackUV(x0, y1), xScale);
    record.vertex_TR.uv2 = Vector2f(PackUV(x1, y1), xScale);
    record.vertex_BR.uv2 = Vector2f(PackUV(x1, y0), xScale);
}

// The line's horizontal offset by its alignment; justified lines spread the
// line's gap over its records, so the offset carries from record to record.
class LineOffsets
{
public:
    explicit LineOffsets(TextScript* text) : m_text(text), m_state(*TextStateOf(text)) {}

    // Call it once for each record, in index order and for invisible ones too: on a justified line
    // spaces take a share of the gap, and a skipped record would lose its share for the rest of
    // the line.
    void Advance(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line, int32_t lastLine)
    {
        // Records of one line share its alignment, so the value is split again only when it
        // changes.
        if (m_alignment != line.alignment)
        {
            m_alignment = line.alignment;
            m_horizontal = HorizontalPart(line.alignment);
        }
        const int32_t horizontal = m_horizontal;
        const bool rtl = m_text->m_isRightToLeft;
        switch (horizontal)
        {
        case kAlignLeft: m_offset = Vector3f(rtl ? -line.maxAdvance : line.marginLeft, 0, 0); break;
        // Centres the advance width: margin 0, width 100 and maxAdvance 80 give 10.
        case kAlignCenter: m_offset = Vector3f(line.marginLeft + line.width / 2 - line.maxAdvance / 2, 0, 0); break;
        case kAlignRight: m_offset = Vector3f(rtl ? line.marginLeft + line.width : line.marginLeft + line.width - line.maxAdvance, 0, 0); break;
        case kAlignGeometry:
            // Centres the measured extents instead of the advance: extents from 2 to 70 in a width
            // of 100 give 50 - 36 = 14.
            m_offset = Vector3f(line.marginLeft + line.width / 2 - (line.lineExtents.min.x + line.lineExtents.max.x) / 2, 0, 0);
            break;
        case kAlignJustified:
        case kAlignFlush: Justify(i, record, line, lastLine, horizontal == kAlignFlush); break;
        // An unrecognised alignment keeps the offset of the record before, or zero at the start of
        // the text.
        default: break;
        }
    }
    const Vector3f& Value() const { return m_offset; }

private:
    void Justify(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line, int32_t lastLine, bool flush)
    {
        const int32_t c = record.character;
        // Soft hyphen, zero width space and word joiner take no share of the gap and keep the
        // offset as it stands.
        if (c == 0xAD || c == 0x200B || c == 0x2060)
            return;
        const SCV_TextInfo& info = m_state.textInfo;
        const int32_t lineNumber = record.lineNumber;
        const bool rtl = m_text->m_isRightToLeft;
        const SCV_CharacterInfo& last = info.characterInfo[line.lastCharacterIndex];
        const int32_t lastCode = last.character;
        // A line is stretched if it lies before m_lineNumber and does not end in a control
        // character. Flush lines are stretched regardless, and so are overfull ones, whose
        // negative gap draws the records together: width 100 and maxAdvance 110 give -10.
        const bool justified = (!IsControl(lastCode) && lineNumber < m_state.m_lineNumber) || flush || line.maxAdvance > line.width;
        const float start = rtl ? line.marginLeft + line.width : line.marginLeft;
        if (!justified)
        {
            m_offset = Vector3f(start, 0, 0);
            return;
        }
        if (lineNumber != lastLine || i == 0 || i == m_text->m_firstVisibleCharacter)
        {
            m_offset = Vector3f(start, 0, 0);
            m_isFirstSeparator = CharacterIsSeparator(c);
            return;
        }
        // The right-to-left formulas count maxAdvance as negative: width 100 and maxAdvance -80
        // leave a gap of 20.
        const float gap = rtl ? line.width + line.maxAdvance : line.width - line.maxAdvance;
        // One less than the visible records, since the first one stays at the start.
        const int32_t visibleCount = line.visibleCharacterCount - 1 + line.controlCharacterCount + (m_isFirstSeparator ? 1 : 0);
        // An invisible last record, such as a trailing space, is not counted, so the gap goes to
        // the spaces inside the line.
        int32_t spaces = line.spaceCount - (last.isVisible ? 0 : 1) - line.controlCharacterCount -
                         (m_isFirstSeparator ? 1 : 0);
        // The ratio splits the gap between letters and spaces. With gap 20, 11 visible records, 3
        // inner spaces and ratio 0.4, each space gets 20 * 0.6 / 3 = 4 and each later letter 20 *
        // 0.4 / 10 = 0.8, together 12 + 8 = 20. Without spaces the letters take it all.
        const float ratio = spaces > 0 ? m_text->m_wordWrappingRatios : 1.0f;
        // Keeps the division below defined; with no spaces the ratio is 1, so a separator's share
        // is 0 anyway.
        spaces = std::max(spaces, 1);
        float move = 0.0f;
        // The no-break space, 0xA0, is spread like a letter.
        if (c == 9 || (CharacterIsSeparator(c) && c != 0xA0))
            move = gap * (1.0f - ratio) / static_cast<float>(spaces);
        else if (visibleCount > 0)
            // A line of one visible record has no other record to spread over.
            move = gap * ratio / static_cast<float>(visibleCount);
        // The share is added before this record is placed, so the room opens in front of it and
        // the records after it inherit the shift.
        m_offset.x += rtl ? -move : move;
    }

    TextScript* m_text;
    SCV_TextState& m_state;
    Vector3f m_offset{0, 0, 0};
    // Set at the line's first record and read for the rest of that line.
    bool m_isFirstSeparator = false;
    // The last alignment value read and its horizontal part.
    int32_t m_alignment = 0;
    // Matches the initial m_alignment of 0, so a first line with that value needs no new split.
    int32_t m_horizontal = HorizontalPart(0);
};

// The four vertex positions take the offset.
void MoveVertices(SCV_CharacterInfo& record, const Vector3f& offset)
{
#if defined(__SSE2__)
    // Each position with the float after it (the first coordinate's x), which
    // adding negative zero leaves as it is, bit for bit.
    static_assert(offsetof(SCV_Vertex, uv) == offsetof(SCV_Vertex, position) + 12);
    // The fourth lane has to be -0.0f: adding +0.0f would turn a stored -0.0f into +0.0f.
    const __m128 add = _mm_setr_ps(offset.x, offset.y, offset.z, -0.0f);
    auto move = [add](SCV_Vertex& v) { _mm_storeu_ps(&v.position.x, _mm_add_ps(_mm_loadu_ps(&v.position.x), add)); };
    move(record.vertex_BL);
    move(record.vertex_TL);
    move(record.vertex_TR);
    move(record.vertex_BR);
#else
    record.vertex_BL.position = Offset(record.vertex_BL.position, offset);
    record.vertex_TL.position = Offset(record.vertex_TL.position, offset);
    record.vertex_TR.position = Offset(record.vertex_TR.position, offset);
    record.vertex_BR.position = Offset(record.vertex_BR.position, offset);
#endif
}

// The corners and the pen, baseline and vertical metrics take the offset.
void MoveRecord(SCV_CharacterInfo& record, const Vector3f& offset)
{
#if defined(__SSE2__)
    // The corners and the four floats after them lie in one run: four
    // packed additions of the offset's parts in the order of the fields.
    static_assert(offsetof(SCV_CharacterInfo, bottomLeft) == offsetof(SCV_CharacterInfo, topLeft) + 12 &&
                  offsetof(SCV_CharacterInfo, topRight) == offsetof(SCV_CharacterInfo, topLeft) + 24 &&
                  offsetof(SCV_CharacterInfo, bottomRight) == offsetof(SCV_CharacterInfo, topLeft) + 36 &&
                  offsetof(SCV_CharacterInfo, origin) == offsetof(SCV_CharacterInfo, topLeft) + 48 &&
                  offsetof(SCV_CharacterInfo, ascender) == offsetof(SCV_CharacterInfo, topLeft) + 52 &&
                  offsetof(SCV_CharacterInfo, baseLine) == offsetof(SCV_CharacterInfo, topLeft) + 56 &&
                  offsetof(SCV_CharacterInfo, descender) == offsetof(SCV_CharacterInfo, topLeft) + 60);
    float* run = &record.topLeft.x;
    const float x = offset.x, y = offset.y, z = offset.z;
    // Corners are three floats wide and the loads four, so the offset's parts rotate from load to
    // load. This one covers topLeft and bottomLeft.x.
    _mm_storeu_ps(run, _mm_add_ps(_mm_loadu_ps(run), _mm_setr_ps(x, y, z, x)));
    _mm_storeu_ps(run + 4, _mm_add_ps(_mm_loadu_ps(run + 4), _mm_setr_ps(y, z, x, y)));
    _mm_storeu_ps(run + 8, _mm_add_ps(_mm_loadu_ps(run + 8), _mm_setr_ps(z, x, y, z)));
    // The last four floats are origin, which moves in x, then ascender, baseLine and descender,
    // which move in y.
    _mm_storeu_ps(run + 12, _mm_add_ps(_mm_loadu_ps(run + 12), _mm_setr_ps(x, y, y, y)));
#else
    record.bottomLeft = Offset(record.bottomLeft, offset);
    record.topLeft = Offset(record.topLeft, offset);
    record.topRight = Offset(record.topRight, offset);
    record.bottomRight = Offset(record.bottomRight, offset);
    record.origin += offset.x;
    record.ascender += offset.y;
    record.descender += offset.y;
    record.baseLine += offset.y;
#endif
    // Lies outside the run of sixteen floats, so both branches leave it to this line.
    record.xAdvance += offset.x;
}

// The line's baseline, ascender and descender take the vertical offset; its
// extents are rebuilt from its moved first and last visible records.
void MoveLine(SCV_TextInfo& info, int32_t lineNumber, float offsetY)
{
    // Adds to the stored values, so it may run only once per line, and only after the line's
    // records have been moved.
    SCV_LineInfo& line = info.lineInfo[lineNumber];
    line.baseline += offsetY;
    line.ascender += offsetY;
    line.descender += offsetY;
    // The left edge comes from the line's first record, visible or not; the right edge from its
    // last visible one.
    const SCV_CharacterInfo& first = info.characterInfo[line.firstCharacterIndex];
    const SCV_CharacterInfo& last = info.characterInfo[line.lastVisibleCharacterIndex];
    line.lineExtents = Extents(Vector2f(first.bottomLeft.x, line.descender), Vector2f(last.topRight.x, line.ascender));
}
} // namespace

// Offsets are added to the records and lines in place, so a second run over the same layout would
// move them twice.
void TextOutputPass(TextScript* text, TextComponentSizing& kind, const CharacterPassResult& pass)
{
    SCV_TextState& s = *TextStateOf(text);
    SCV_MarkupState& m = s.markup;
    SCV_TextInfo& info = s.textInfo;
    const int32_t count = pass.characterCount;
    const float w = pass.widthScale;
    const bool pageMode = text->m_overflowMode == kOverflowPage;
    const int32_t pageRecords = static_cast<int32_t>(info.pageInfo.size());
    // m_pageToDisplay counts from 1 and is held to the pages there are: 5 of 3 pages gives index
    // 2. With no pages the index is 0, and the size test further down keeps it from being used.
    const int32_t pageIndex = std::clamp(text->m_pageToDisplay - 1, 0, std::max(pageRecords - 1, 0));

    // The decorations go after the glyph quads of material 0.
    const int32_t verticesPerCharacter = kind.VerticesPerCharacter(text);
    // With 10 references and 4 vertices each, the decorations start at vertex 40.
    const int32_t firstDecorationVertex = s.materialReferences.empty() ? 0 : s.materialReferences[0].referenceCount * verticesPerCharacter;
    if (!info.meshInfo.empty())
        info.meshInfo[0].Clear(false);

    // The vertical anchor from the rectangle's left corners.
    Vector3f c0(0, 0, 0), c1(0, 0, 0);
    // Corner 0 serves as the lower and corner 1 as the upper end of the left edge. On null both
    // stay at the origin.
    if (const VorlaEngineScripts::Vector3Script* corners = kind.LocalCorners(text))
    {
        c0 = Vector3f(corners[0].x, corners[0].y, corners[0].z);
        c1 = Vector3f(corners[1].x, corners[1].y, corners[1].z);
    }
    const VorlaEngineScripts::Vector4Script margin = text->m_margin;
    float top = pass.firstLineAscender;
    float bottom = pass.maxVisibleDescender;
    // The shown page is anchored by its own ascender and descender, as if it were the whole text.
    if (pageMode && pageIndex < pageRecords)
    {
        top = info.pageInfo[pageIndex].ascender;
        bottom = info.pageInfo[pageIndex].descender;
    }
    const Extents textExtents(pass.extentsMin, pass.extentsMax);
    // The midpoint of the left edge, not of the rectangle: the horizontal place within the width
    // comes from LineOffsets.
    const Vector3f middle((c0.x + c1.x) / 2, (c0.y + c1.y) / 2, (c0.z + c1.z) / 2);
    Vector3f anchor(0, 0, 0);
    switch (VerticalPart(text->m_textAlignment))
    {
    case kAlignTop: anchor = Vector3f(c1.x + margin.x, c1.y - top - margin.y, c1.z); break;
    // With edges at -50 and 50, top 10, bottom -30 and no margins, the anchor is 0 - (10 - 30) / 2
    // = 10, and the text runs from 20 to -20.
    case kAlignMiddle: anchor = Vector3f(middle.x + margin.x, middle.y - (margin.y + top + bottom - margin.w) / 2, middle.z); break;
    case kAlignBottom: anchor = Vector3f(c0.x + margin.x, c0.y - bottom + margin.w, c0.z); break;
    case kAlignBaseline: anchor = Vector3f(middle.x + margin.x, middle.y, middle.z); break;
    case kAlignMidline:
        // Centres the extents of the visible quads, where the middle case uses ascender and
        // descender.
        anchor = Vector3f(middle.x + margin.x, middle.y - (textExtents.max.y + margin.y + textExtents.min.y - margin.w) / 2, middle.z);
        break;
    case kAlignCapline: anchor = Vector3f(middle.x + margin.x, middle.y - (pass.firstLineCapHeight - margin.y - margin.w) / 2, middle.z); break;
    default: break;
    }

    const float packScale = kind.PackingScale(text);
    // Decided once for the text, so the usual case skips MapCharacter for each glyph.
    const bool characterMapped = text->m_horizontalMapping == kMappingCharacter && text->m_verticalMapping == kMappingCharacter;
    const bool volumetric = verticesPerCharacter == 8;
    LineOffsets lines(text);
    TextDecorationPass decorations(text, count, firstDecorationVertex);
    int32_t lastLine = 0;
    // Keeps the scale of the last visible character. Other elements leave it alone, so a
    // decoration running across them still gets a usable value.
    float xScale = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        SCV_CharacterInfo& record = info.characterInfo[i];
        const int32_t lineNumber = record.lineNumber;
        const SCV_LineInfo& line = info.lineInfo[lineNumber];
        // Has to come before MoveLine reaches this line, since geometry alignment reads its
        // unmoved extents.
        lines.Advance(i, record, line, lastLine);
        const Vector3f justification = lines.Value();
        const Vector3f offset = Offset(anchor, justification);
        if (record.isVisible)
        {
            const bool isCharacter = record.elementType == kTextElementTypeCharacter;
            if (isCharacter)
            {
                xScale = record.scale * w;
                // A negative scale marks bold that no alternate typeface supplies; the sign
                // travels with the packed scale in uv2.y.
                if (!record.isUsingAlternateTypeface && (record.style & kFontStyleBold) != 0)
                    xScale = -xScale;
                xScale *= packScale;
                if (characterMapped) [[likely]]
                    PackUnitSquare(record, xScale);
                else
                {
                    // Reads the vertex positions before MoveVertices changes them, hence the
                    // separate justification.x.
                    MapCharacter(text, record, line, textExtents, justification.x, lineNumber);
                    PackCharacter(record, xScale);
                }
            }
            // WordCount holds the words closed before this record. With a limit of 2 it is 1 while
            // the second word runs and 2 once that word is closed, so the third word is hidden.
            const bool shown = i < text->m_maxVisibleCharacters && decorations.WordCount() < text->m_maxVisibleWords &&
                               lineNumber < text->m_maxVisibleLines && (!pageMode || record.pageNumber == pageIndex);
            if (shown) [[likely]]
                MoveVertices(record, offset);
            else
            {
                // Four equal corners give a quad without area. The flag is cleared in the record
                // itself, so later readers see it as hidden too.
                record.vertex_BL.position = record.vertex_TL.position = record.vertex_TR.position = record.vertex_BR.position = Vector3f(0, 0, 0);
                record.isVisible = false;
            }
            // Hidden records keep their slots, with zero positions.
            TextAppendQuad(text, s, record, isCharacter && volumetric);
        }
        // Applies to invisible and hidden records as well, because MoveLine and the decorations
        // read their corners and metrics.
        MoveRecord(record, offset);

        // A line is moved when the first record of the next one arrives, by which time its own
        // records are in place. Taking y from the newer record is sound because the line offsets
        // change only x.
        if (lineNumber != lastLine)
            MoveLine(info, lastLine, offset.y);
        // No record follows to trigger the move of the last line. If that line holds a single
        // record, both tests succeed and two different lines are moved.
        if (i == count - 1)
            MoveLine(info, lineNumber, offset.y);
        // Comes after the visibility test, so the word count used there does not yet include a
        // word that this record closes.
        decorations.Step(i, record, offset.y, xScale);
        lastLine = lineNumber;
    }
    info.characterCount = count;
    info.spriteCount = s.m_spriteCount;
    info.lineCount = lastLine + 1;
    // Reports at least 1, even for text without a single word.
    info.wordCount = decorations.WordCount() != 0 ? decorations.WordCount() : 1;
    info.pageCount = m.m_pageNumber + 1;
    // In other render modes the buffers are filled but neither sorted nor uploaded; the event
    // below is raised either way.
    if (text->m_renderMode == kTextRenderAll)
    {
        // Sorting has to precede the upload. The loop is bounded by the material count and by the
        // number of mesh infos, whichever is smaller.
        if (text->m_geometrySortingOrder != kVertexSortingNormal)
            for (int32_t k = 0; k < info.materialCount && k < static_cast<int32_t>(info.meshInfo.size()); ++k)
                info.meshInfo[k].SortGeometry(kVertexSortingReverse);
        kind.Upload(text);
    }
    // Raised last, so a listener finds the counts and records already final.
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
}
} // namespace Scrivo
