/*
 * Completes the vertices of laid-out characters and appends them, with underline and highlight
 * quads, to the text's mesh buffers. A character takes two steps: a save call writes positions,
 * colours and atlas coordinates into its record, then TextAppendQuad copies the record to the end
 * of the mesh chosen by its material index. Characters append at the mesh's own vertexCount,
 * whereas decorations write into mesh 0 at an index the caller holds and that advances on success.
 * Alpha is capped by the component's font colour throughout.
 */
#include "Scripts/RichText/Layout/VertexFilling.h"

#include "Runtime/Graphics/Texture.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/RichText/Core/ExtensionMethods.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Markup/MarkupValues.h"
#include "Scripts/RichText/Text/Text.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::Color32Script;
using VorlaEngineScripts::ColorScript;
using VorlaEngineScripts::Vector2Script;
using VorlaEngineScripts::Vector3Script;

ColorRGBA32 Native(Color32Script c)
{
    return ColorRGBA32(c.r, c.g, c.b, c.a);
}

Color32Script Script(ColorRGBA32 c)
{
    return Color32Script{c.r, c.g, c.b, c.a};
}

// The fraction is cut, not rounded: 0.5 gives 127.5 and so 127. Clamping first keeps values such
// as 1.2 at 255 instead of overflowing the byte.
uint8_t ToByte(float channel)
{
    return static_cast<uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f);
}

Color32Script ToColor32(const ColorScript& c)
{
    return Color32Script{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// A x B: both as floating colours, multiplied channel by channel, back to bytes.
Color32Script Times(const ColorScript& a, Color32Script b)
{
    // The bytes are brought to the range 0 to 1 first, so white leaves the other colour as it is.
    // A channel of 0.5 times a byte of 101 gives 50.5, stored as 50.
    return Color32Script{ToByte(a.r * (b.r / 255.0f)), ToByte(a.g * (b.g / 255.0f)), ToByte(a.b * (b.b / 255.0f)), ToByte(a.a * (b.a / 255.0f))};
}

Color32Script Times(Color32Script a, const ColorScript& b)
{
    return Times(b, a);
}

Vector3f V(const Vector3Script& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The corners in the order BL, TL, TR, BR.
struct Corners
{
    // The same order is used for the vertices in the mesh buffers, so corner k of a gradient
    // belongs to vertex k of a quad.
    ColorScript bl, tl, tr, br;
};

Corners CornersOf(const VertexGradientScript& g)
{
    return {g.bottomLeft, g.topLeft, g.topRight, g.bottomRight};
}

Corners CornersOf(const ColorGradientScript& g)
{
    return {g.bottomLeft, g.topLeft, g.topRight, g.bottomRight};
}

Corners CornersOf(const SCV_ColorGradient& g)
{
    return {g.bottomLeft, g.topLeft, g.topRight, g.bottomRight};
}

Corners FontGradient(TextScript* text)
{
    // A preset replaces the component's own gradient; the two are not combined.
    return text->m_fontColorGradientPreset != nullptr ? CornersOf(*text->m_fontColorGradientPreset) : CornersOf(text->m_fontColorGradient);
}

void SetColors(SCV_CharacterInfo& c, Color32Script bl, Color32Script tl, Color32Script tr, Color32Script br)
{
    c.vertex_BL.color = Native(bl);
    c.vertex_TL.color = Native(tl);
    c.vertex_TR.color = Native(tr);
    c.vertex_BR.color = Native(br);
}

void SetPositions(SCV_CharacterInfo& c)
{
    c.vertex_BL.position = c.bottomLeft;
    c.vertex_TL.position = c.topLeft;
    c.vertex_TR.position = c.topRight;
    c.vertex_BR.position = c.bottomRight;
}

SCV_CharacterInfo* CurrentRecord(TextScript* text)
{
    SCV_TextState* s = TextStateOf(text);
    if (s == nullptr)
        return nullptr;
    // The markup state's count is the index of the character in progress, so the save calls must
    // run before the layout moves that count on. Outside the records the result is null and the
    // callers write nothing.
    const int32_t i = s->markup.m_characterCount;
    if (i < 0 || i >= static_cast<int32_t>(s->textInfo.characterInfo.size()))
        return nullptr;
    return &s->textInfo.characterInfo[i];
}

// q[k] / d[k] for the four k, each rounded as a single division is: every
// glyph divides its four atlas coordinates, and one packed division waits
// for the divider once.
void DivideFour(float (&q)[4], const float (&d)[4])
{
#if defined(__SSE2__)
    // The unaligned load and store are needed because a plain float array is not guaranteed the
    // 16-byte alignment the aligned forms demand.
    _mm_storeu_ps(q, _mm_div_ps(_mm_loadu_ps(q), _mm_loadu_ps(d)));
#else
    for (int k = 0; k < 4; ++k)
        q[k] /= d[k];
#endif
}

// A decoration needs the underline glyph; one warning per call without it.
const SCV_Glyph* UnderlineGlyph(TextScript* text)
{
    const SCV_Glyph* glyph = TextStateOf(text)->m_cachedUnderlineGlyph;
    if (glyph != nullptr)
        return glyph;
    const SCV_Settings* settings = SCV_Settings::instance();
    // Without a settings asset the warning is still given; only settings that disable warnings
    // silence it.
    if (settings == nullptr || !settings->warningsDisabled)
        VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogWarning, kNoUnderlineGlyphWarning,
                                         reinterpret_cast<VorlaEngineScripts::ObjectScript*>(text));
    return nullptr;
}

// Room for count more vertices at index in mesh info 0, growing it within its cap.
bool MakeRoom(SCV_MeshInfo& mesh, int32_t index, int32_t count)
{
    // This must come before the casts below, where a negative index would become a huge unsigned
    // number.
    if (index < 0)
        return false;
    // ResizeMeshInfo takes a number of quads, four vertices each: index 40 plus 12 vertices asks
    // for 13 quads. The division drops any remainder, so the index should itself be a multiple of
    // four.
    if (static_cast<size_t>(index) + count > mesh.vertices.size())
        mesh.ResizeMeshInfo((index + count) / 4);
    // Growth can stop at the cap, so the size is checked again instead of taking the resize for
    // granted.
    return static_cast<size_t>(index) + count <= mesh.vertices.size();
}

float PackedX(float fraction, bool top)
{
    // One float carries two numbers: the horizontal fraction in steps of 4096 and, below it, 511
    // for the top edge or 0 for the bottom. A fraction of 0.5 at the top gives 255 * 4096 + 511 =
    // 1044991. The largest value, 2093567, is under 2^24, so a float holds it exactly.
    return static_cast<float>(TruncateToInt(fraction * 511.0f) * 4096 + (top ? 511 : 0));
}

void AppendQuad(TextScript* text, int32_t i, bool isVolumetric)
{
    SCV_TextState* s = TextStateOf(text);
    // The calls by index come from outside with an unchecked number; TextAppendQuad takes a record
    // that is already known to exist.
    if (s == nullptr || i < 0 || i >= static_cast<int32_t>(s->textInfo.characterInfo.size()))
        return;
    TextAppendQuad(text, *s, s->textInfo.characterInfo[i], isVolumetric);
}
} // namespace

void TextAppendQuad(TextScript* text, SCV_TextState& s, SCV_CharacterInfo& c, bool isVolumetric)
{
    // The material index selects the mesh, so characters that fall back to another font or show a
    // sprite end up in the buffers of their own material.
    const int32_t m = c.materialReferenceIndex;
    if (m < 0 || m >= static_cast<int32_t>(s.textInfo.meshInfo.size()))
        return;
    SCV_MeshInfo& mesh = s.textInfo.meshInfo[m];
    // The vertex count serves as the append position: quads lie in the order of the calls, and a
    // skipped character leaves no gap.
    const int32_t k = mesh.vertexCount;
    const int32_t added = isVolumetric ? 8 : 4;
    // The callers size the buffers; a quad past them is not written.
    if (static_cast<size_t>(k) + added > mesh.vertices.size())
        return;
    // Stored only once the quad is sure to be written, so the record can be used to find its
    // vertices later. The arrays below are indexed by the same k and must be as long as the vertex
    // array.
    c.vertexIndex = k;
    Vector3f* positions = mesh.vertices.data() + k;
    Vector2f* uvs0 = mesh.uvs0.data() + k;
    Vector2f* uvs2 = mesh.uvs2.data() + k;
    ColorRGBA32* colors = mesh.colors32.data() + k;
    positions[0] = c.vertex_BL.position;
    positions[1] = c.vertex_TL.position;
    positions[2] = c.vertex_TR.position;
    positions[3] = c.vertex_BR.position;
    uvs0[0] = c.vertex_BL.uv;
    uvs0[1] = c.vertex_TL.uv;
    uvs0[2] = c.vertex_TR.uv;
    uvs0[3] = c.vertex_BR.uv;
    uvs2[0] = c.vertex_BL.uv2;
    uvs2[1] = c.vertex_TL.uv2;
    uvs2[2] = c.vertex_TR.uv2;
    uvs2[3] = c.vertex_BR.uv2;
    colors[0] = c.vertex_BL.color;
    colors[1] = c.vertex_TL.color;
    colors[2] = c.vertex_TR.color;
    colors[3] = c.vertex_BR.color;
    if (isVolumetric)
    {
        // The scale is read from the markup state at the moment of the call, so it has to be the
        // one of this character still. A font size of 36 at a scale of 0.5 puts the back face 18
        // further along z.
        const Vector3f depth(0.0f, 0.0f, text->m_fontSize * s.markup.m_fontScale);
        for (int32_t v = 0; v < 4; ++v)
        {
            // The back face repeats the front corners and their atlas coordinates in the same
            // order, but gets one fixed colour in place of the character's own.
            positions[4 + v] = positions[v] + depth;
            uvs0[4 + v] = uvs0[v];
            uvs2[4 + v] = uvs2[v];
            colors[4 + v] = ColorRGBA32(255, 255, 128, 255);
        }
    }
    // Moved on last, by 8 for a volumetric character and by 4 otherwise, so the next call appends
    // right behind this one.
    mesh.vertexCount = k + added;
}

void TextSaveGlyphVertexInfo(TextScript* text, float padding, float stylePadding, Color32Script vertexColor)
{
    SCV_CharacterInfo* record = CurrentRecord(text);
    if (record == nullptr)
        return;
    TextSaveRecordGlyphVertexInfo(text, *TextStateOf(text), *record, padding, stylePadding, vertexColor);
}

void TextSaveRecordGlyphVertexInfo(TextScript* text, SCV_TextState& s, SCV_CharacterInfo& c, float padding, float stylePadding,
                                   Color32Script vertexColor)
{
    SCV_MarkupState& m = s.markup;
    SetPositions(c);

    // The component's alpha is an upper limit, not a factor: a colour alpha of 200 under a font
    // alpha of 128 becomes 128.
    vertexColor.a = std::min(vertexColor.a, text->m_fontColor32.a);
    // The component's gradient gives way to colour tags: once the colour stack's index reaches 2,
    // the plain vertex colour is used unless the component overrides tag colours.
    if (text->m_enableVertexGradient && (text->m_overrideHtmlColors || m.m_colorStack.index < 2))
    {
        const Corners g = FontGradient(text);
        SetColors(c, Times(g.bl, vertexColor), Times(g.tl, vertexColor), Times(g.tr, vertexColor), Times(g.br, vertexColor));
    }
    else
    {
        SetColors(c, vertexColor, vertexColor, vertexColor, vertexColor);
    }
    // The gradient from the markup multiplies what the step above has stored in the record, so
    // both gradients can show together. It therefore has to run after the colours are set.
    if (m.m_colorGradientPreset != nullptr)
    {
        const Corners g = CornersOf(*m.m_colorGradientPreset);
        SetColors(c, Times(Script(c.vertex_BL.color), g.bl), Times(Script(c.vertex_TL.color), g.tl), Times(Script(c.vertex_TR.color), g.tr),
                  Times(Script(c.vertex_BR.color), g.br));
    }

    // The extra padding makes room for effects of distance-field shaders; with any other shader it
    // would only pull neighbouring glyphs of the atlas into the quad.
    if (!s.m_isSdfShader)
        stylePadding = 0.0f;
    const SCV_TextElement* g = s.m_cachedTextElement;
    const FaceInfo* face = m.m_currentFontAsset != nullptr ? m.m_currentFontAsset->fontInfo() : nullptr;
    // Positions and colours are already in place at this point; only the atlas coordinates keep
    // their earlier values.
    if (g == nullptr || face == nullptr)
        return;
    const float w = face->atlasWidth;
    const float h = face->atlasHeight;
    // The order is left, right, top, bottom, to match the divisors in d. With x 100, width 20,
    // padding 5 and style padding 1 on an atlas 512 wide, left is 94 / 512 = 0.1836 and right is
    // 126 / 512 = 0.2461.
    float q[4] = {g->x - padding - stylePadding, g->x + padding + stylePadding + g->width, g->y - padding - stylePadding,
                  g->y + padding + stylePadding + g->height};
    const float d[4] = {w, w, h, h};
    DivideFour(q, d);
    const float left = q[0];
    const float right = q[1];
    // Glyph rectangles are measured down from the top of the atlas and texture coordinates up from
    // the bottom, hence the flip. The smaller distance, q[2], thus gives the larger coordinate and
    // belongs to the top edge.
    const float top = 1.0f - q[2];
    const float bottom = 1.0f - q[3];
    c.vertex_BL.uv = Vector2f(left, bottom);
    c.vertex_TL.uv = Vector2f(left, top);
    c.vertex_TR.uv = Vector2f(right, top);
    c.vertex_BR.uv = Vector2f(right, bottom);
}

void TextSaveSpriteVertexInfo(TextScript* text, Color32Script vertexColor)
{
    SCV_CharacterInfo* record = CurrentRecord(text);
    if (record == nullptr)
        return;
    SCV_TextState& s = *TextStateOf(text);
    SCV_MarkupState& m = s.markup;
    SCV_CharacterInfo& c = *record;
    SetPositions(c);

    // This writes to the markup state, not to a local, so the tint stays on for later sprites
    // until something else resets it.
    if (text->m_tintAllSprites)
        m.m_tintSprite = true;
    Color32Script sprite = m.m_spriteColor;
    if (m.m_tintSprite)
        sprite = ExtensionMethods::Multiply(m.m_spriteColor, vertexColor);
    // The lower of the sprite's and the component's alpha decides the case: a sprite alpha of 100
    // under a font alpha of 255 with a vertex alpha of 80 gives 80, while 255 under a font alpha
    // of 128 gives 128.
    if (sprite.a < text->m_fontColor32.a)
        sprite.a = std::min(sprite.a, vertexColor.a);
    else
        sprite.a = text->m_fontColor32.a;

    // All four corners start out equal, so a sprite that no gradient applies to is coloured
    // evenly.
    Color32Script corners[4] = {sprite, sprite, sprite, sprite};
    // Both gradients need the tint flag: an untinted sprite keeps the colours of its picture. The
    // preset below multiplies the corners left by this step, not the plain sprite colour.
    if (text->m_enableVertexGradient && m.m_tintSprite)
    {
        const Corners g = FontGradient(text);
        const ColorScript gradient[4] = {g.bl, g.tl, g.tr, g.br};
        for (int k = 0; k < 4; ++k)
            corners[k] = ExtensionMethods::Multiply(sprite, ToColor32(gradient[k]));
    }
    if (m.m_colorGradientPreset != nullptr && m.m_tintSprite)
    {
        const Corners g = CornersOf(*m.m_colorGradientPreset);
        const ColorScript preset[4] = {g.bl, g.tl, g.tr, g.br};
        for (int k = 0; k < 4; ++k)
            corners[k] = ExtensionMethods::Multiply(corners[k], ToColor32(preset[k]));
    }
    SetColors(c, corners[0], corners[1], corners[2], corners[3]);

    const SCV_TextElement* e = s.m_cachedTextElement;
    const Texture* sheet = m.m_currentSpriteAsset != nullptr ? m.m_currentSpriteAsset->spriteSheet : nullptr;
    if (e == nullptr || sheet == nullptr)
        return;
    const float w = static_cast<float>(sheet->GetDataWidth());
    const float h = static_cast<float>(sheet->GetDataHeight());
    // Sprite rectangles are measured up from the bottom of the sheet, so nothing is flipped,
    // unlike for glyphs. On a sheet 256 wide, x 64 and width 32 give 0.25 and 0.375.
    c.vertex_BL.uv = Vector2f(e->x / w, e->y / h);
    c.vertex_TL.uv = Vector2f(e->x / w, (e->y + e->height) / h);
    c.vertex_TR.uv = Vector2f((e->x + e->width) / w, (e->y + e->height) / h);
    c.vertex_BR.uv = Vector2f((e->x + e->width) / w, e->y / h);
}

void TextFillCharacterVertexBuffers(TextScript* text, int32_t i, int32_t)
{
    AppendQuad(text, i, false);
}

void TextFillCharacterVertexBuffers(TextScript* text, int32_t i, int32_t, bool isVolumetric)
{
    AppendQuad(text, i, isVolumetric);
}

void TextFillSpriteVertexBuffers(TextScript* text, int32_t i, int32_t)
{
    // Sprites need no path of their own: the record's material index already leads to the sprite's
    // mesh.
    AppendQuad(text, i, false);
}

void TextDrawUnderlineMesh(TextScript* text, Vector3Script startScript, Vector3Script endScript, int32_t& index, float startScale, float endScale,
                           float maxScale, float sdfScale, Color32Script underlineColor)
{
    SCV_TextState* s = TextStateOf(text);
    if (s == nullptr || s->textInfo.meshInfo.empty())
        return;
    // The glyph supplies the shape of the line's ends and middle. It is looked up before any room
    // is made, so a font without it does not grow the buffers.
    const SCV_Glyph* u = UnderlineGlyph(text);
    if (u == nullptr)
        return;
    SCV_MeshInfo& mesh = s->textInfo.meshInfo[0];
    // Past the buffers' cap there is no room: the run is left out.
    if (!MakeRoom(mesh, index, 12))
        return;
    Vector3f start = V(startScript);
    Vector3f end = V(endScript);
    // The whole run is laid level at the lower of the two heights; otherwise a run between
    // different baselines would slant.
    start.y = end.y = std::min(start.y, end.y);
    const float h = u->height;
    const float p = s->m_padding;
    const float run = end.x - start.x;
    // A cap is half the glyph wide, or half the run when the run is shorter than the glyph, so the
    // caps never overlap. With a glyph 20 wide at scale 1, a run of 100 has caps of 10 and a
    // middle of 80; a run of 12 has caps of 6 and a middle of no width.
    const float w = run < u->width * maxScale ? run / 2.0f : u->width / 2.0f * maxScale;
    // The given height is the top edge of the stroke, and the padding is added on both sides of
    // it. A height of 4 and padding of 2 at scale 0.5 reach from -3 to 1.
    const float low = -(h + p) * maxScale;
    const float high = p * maxScale;

    Vector3f* v = &mesh.vertices[index];
    v[0] = start + Vector3f(0, low, 0);
    v[1] = start + Vector3f(0, high, 0);
    v[2] = v[1] + Vector3f(w, 0, 0);
    v[3] = v[0] + Vector3f(w, 0, 0);
    // Neighbouring quads repeat the corners of their common edge instead of sharing them, because
    // each side needs different atlas coordinates.
    v[4] = v[3];
    v[5] = v[2];
    v[6] = end + Vector3f(-w, high, 0);
    v[7] = end + Vector3f(-w, low, 0);
    v[8] = v[7];
    v[9] = v[6];
    v[10] = end + Vector3f(0, high, 0);
    v[11] = end + Vector3f(0, low, 0);

    const FaceInfo* face = TextFontAsset(text) != nullptr ? TextFontAsset(text)->fontInfo() : nullptr;
    // With no face data the divisor 1 stands in, which keeps the divisions below defined.
    const float atlasW = face != nullptr ? face->atlasWidth : 1.0f;
    const float atlasH = face != nullptr ? face->atlasHeight : 1.0f;
    // The geometry is built at maxScale, so the padding taken from the atlas at each end is scaled
    // by that end's share of it: padding 4 with a start scale of 0.5 and a maximum of 1 takes 2.
    // maxScale must not be zero.
    const float sp = p * startScale / maxScale;
    const float ep = p * endScale / maxScale;
    const float top = 1.0f - (u->y - p) / atlasH;
    const float bottom = 1.0f - (u->y + p + h) / atlasH;
    const float a = (u->x - sp) / atlasW;
    const float b = (u->x - sp + u->width / 2.0f) / atlasW;
    const float c = (ep + u->x + u->width / 2.0f) / atlasW;
    const float d = (ep + u->x + u->width) / atlasW;
    Vector2f* uv = &mesh.uvs0[index];
    // The first quad shows the left half of the glyph and the last one the right half. The middle
    // quad stretches a thin strip around b, for b = 0.5 from 0.4995 to 0.5005, so its length does
    // not distort the stroke's profile.
    const Vector2f uvs[12] = {{a, bottom},
                              {a, top},
                              {b, top},
                              {b, bottom},
                              {b - 0.001f * b, bottom},
                              {b - 0.001f * b, top},
                              {b + 0.001f * b, top},
                              {b + 0.001f * b, bottom},
                              {c, bottom},
                              {c, top},
                              {d, top},
                              {d, bottom}};
    std::copy(std::begin(uvs), std::end(uvs), uv);

    // A run of no length (a lone soft hyphen) lies at its start: fraction 0.
    auto fraction = [&](const Vector3f& at) { return run != 0.0f ? (at.x - start.x) / run : 0.0f; };
    const float y = std::fabs(sdfScale);
    const float f2 = fraction(v[2]), f4 = fraction(v[4]), f6 = fraction(v[6]), f8 = fraction(v[8]);
    // The packed fraction tells the shader how far along the whole run a vertex lies, so a texture
    // can span all three quads. The constants are its ends: fraction 0 gives 0 and 511, fraction 1
    // gives 511 * 4096 = 2093056 and, at the top, 2093567. Top and bottom swap places from pair to
    // pair to follow the vertex order above.
    const float packed[12] = {0.0f,
                              511.0f,
                              PackedX(f2, true),
                              PackedX(f2, false),
                              PackedX(f4, false),
                              PackedX(f4, true),
                              PackedX(f6, true),
                              PackedX(f6, false),
                              PackedX(f8, false),
                              PackedX(f8, true),
                              2093567.0f,
                              2093056.0f};
    for (int k = 0; k < 12; ++k)
        mesh.uvs2[index + k] = Vector2f(packed[k], y);

    underlineColor.a = std::min(underlineColor.a, text->m_fontColor32.a);
    std::fill(&mesh.colors32[index], &mesh.colors32[index] + 12, Native(underlineColor));
    // The early returns leave the index alone, so the next decoration takes the place of one that
    // was left out.
    index += 12;
}

void TextDrawTextHighlight(TextScript* text, Vector3Script startScript, Vector3Script endScript, int32_t& index, Color32Script highlightColor)
{
    SCV_TextState* s = TextStateOf(text);
    if (s == nullptr || s->textInfo.meshInfo.empty())
        return;
    const SCV_Glyph* u = UnderlineGlyph(text);
    if (u == nullptr)
        return;
    SCV_MeshInfo& mesh = s->textInfo.meshInfo[0];
    if (!MakeRoom(mesh, index, 4))
        return;
    const Vector3f start = V(startScript);
    const Vector3f end = V(endScript);
    // Start and end are opposite corners, and the other two are put together from their
    // coordinates at depth 0.
    mesh.vertices[index + 0] = start;
    mesh.vertices[index + 1] = Vector3f(start.x, end.y, 0.0f);
    mesh.vertices[index + 2] = end;
    mesh.vertices[index + 3] = Vector3f(end.x, start.y, 0.0f);

    const FaceInfo* face = TextFontAsset(text) != nullptr ? TextFontAsset(text)->fontInfo() : nullptr;
    const float atlasW = face != nullptr ? face->atlasWidth : 1.0f;
    const float atlasH = face != nullptr ? face->atlasHeight : 1.0f;
    // All four vertices sample one point, the middle of the underline glyph, where the glyph is
    // filled; the quad is thus evenly coloured without a texture of its own.
    const Vector2f centre((u->x + u->width / 2.0f) / atlasW, 1.0f - (u->y + u->height / 2.0f) / atlasH);
    highlightColor.a = std::min(highlightColor.a, text->m_fontColor32.a);
    for (int k = 0; k < 4; ++k)
    {
        mesh.uvs0[index + k] = centre;
        mesh.uvs2[index + k] = Vector2f(0.0f, 1.0f);
        mesh.colors32[index + k] = Native(highlightColor);
    }
    index += 4;
}

Vector2Script PackUV(float x, float y, float scale)
{
    // With x and y between 0 and 1 the y part stays below 4096, so the two can be separated again:
    // x 0.5 and y 1 give 1044991.
    return {static_cast<float>(TruncateToInt(x * 511.0f) * 4096 + TruncateToInt(y * 511.0f)), scale};
}
} // namespace Scrivo
