/*
 * Turns a text and its layout parameters into a mesh with bounds and cursor positions, and keeps
 * the result for reuse. Get normalises the request, scans one shared list for an equal entry and
 * creates one on a miss; Generate then runs the native generator, and SetMeshData copies its
 * output into the entry's mesh. Cursor queries read the stored positions, shifted by the anchor
 * offset for a rectangle. Each entry owns its mesh, and GarbageCollect and Flush delete both
 * together.
 */
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
constexpr ShaderChannelMask kTextMeshChannels =
    ShaderChannelMask((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
DefaultMeshVertexFormat gTextMeshGeneratorVertexFormat(kTextMeshChannels);
} // namespace

namespace TextRendering
{
MeshVertexFormat* TextMeshGenerator::GetVertexFormat()
{
    return gTextMeshGeneratorVertexFormat.GetVertexFormat();
}

TextMeshGenerator::TextMeshGenerator(const UTF16String& text, int32_t font, int anchor, int alignment,
                                     float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                     bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit, int fontSize,
                                     int fontStyle)
    : m_Mesh(nullptr), m_Font(font), m_Anchor(anchor), m_PixelCorrect(pixelCorrect), m_WrapWidth(wrapWidth),
      m_Alignment(alignment), m_LineSpacing(lineSpacing), m_TabSize(tabSize), m_RichText(richText),
      m_FontSize(fontSize), m_PixelsPerUnit(pixelsPerUnit), m_FontStyle(fontStyle), m_Color(color),
      m_Text(text, kMemFont), m_CursorPositions(kMemFont), m_LastUsedFrame(0)
{
}

// Anchors 0 to 8 run row by row, so the column is anchor % 3 and the row anchor / 3. Only the
// text's height is subtracted, not its width: x is the rectangle's left edge, centre or right
// edge. A rectangle at (10, 20) of 100 by 50 with text 20 high gives (60, 35) for anchor 4 and
// (110, 50) for anchor 8.
Vector2f TextMeshGenerator::GetRawTextOffset(const Rectf& rect) const
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, bh = m_Bounds.height;
    const float middle = (y + (y + h) - bh) * 0.5f;
    const float lower = y + h - bh;
    switch (m_Anchor)
    {
        case 0: return Vector2f(x, y);
        case 1: return Vector2f(x + w * 0.5f, y);
        case 2: return Vector2f(x + w, y);
        case 3: return Vector2f(x, middle);
        case 4: return Vector2f(x + w * 0.5f, middle);
        case 5: return Vector2f(x + w, middle);
        case 6: return Vector2f(x, lower);
        case 7: return Vector2f((x + (x + w)) * 0.5f, lower);
        case 8: return Vector2f(x + w, lower);
        default: return Vector2f(0.0f, 0.0f);
    }
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    Vector2f offset = GetRawTextOffset(rect);
    if (m_PixelCorrect)
        offset = Vector2f(std::floor(offset.x + 0.5f), std::floor(offset.y + 0.5f));
    return offset;
}
} // namespace TextRendering

namespace TextRenderingPrivate
{
namespace
{
constexpr int kMaxFontSize = 500;
constexpr int kKeepFrames = 5;

dynamic_array<TextMeshGeneratorImpl*>& Cache()
{
    static dynamic_array<TextMeshGeneratorImpl*> s_Cache(kMemFont);
    return s_Cache;
}

bool SameText(const UTF16String& a, const UTF16String& b)
{
    // An empty text may have no storage, so lengths of 0 compare without memcmp.
    return a.GetLength() == b.GetLength() &&
           (a.GetLength() == 0 ||
            std::memcmp(a.GetText(), b.GetText(), size_t(a.GetLength()) * sizeof(uint16_t)) == 0);
}
} // namespace

FontImpl* GetBuiltinFontImpl()
{
    // The ID is kept rather than a pointer, so a font destroyed since is noticed and looked up
    // again. While the resource is not found, the ID stays 0 and the next call retries.
    static int32_t s_InstanceID = 0;
    Object* object = s_InstanceID != 0 ? InstanceIDToObject(s_InstanceID) : nullptr;
    if (object == nullptr)
    {
        object = GetBuiltinResourceManager().GetResource(TypeOf<TextRendering::Font>(), "Arial.ttf");
        s_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
    }
    TextRendering::Font* font = dynamic_pptr_cast<TextRendering::Font>(object);
    return font != nullptr ? &font->GetImpl() : nullptr;
}

Mesh* CreateTextMesh(bool internalFlag)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(Object::kHideAndDontSave);
    if (internalFlag)
        mesh->SetInternalMesh();
    return mesh;
}

TextMeshGeneratorImpl::~TextMeshGeneratorImpl()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

// The floats are compared exactly, so a tiny change in width or scale means another entry. Size,
// style and alignment must be normalised as in Get, because the stored values are.
bool TextMeshGeneratorImpl::Matches(const UTF16String& text, int32_t font, int anchor, int alignment, float wrapWidth,
                                    float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                    ColorRGBA32 color, float pixelsPerUnit, int fontSize, int fontStyle) const
{
    return m_Font == font && m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_LineSpacing == lineSpacing &&
           m_FontSize == fontSize && m_PixelsPerUnit == pixelsPerUnit && m_FontStyle == fontStyle &&
           m_RichText == richText && m_PixelCorrect == pixelCorrect && m_Color == color &&
           (anchor == 9 || (m_Anchor == anchor && m_Alignment == alignment)) && SameText(m_Text, text);
}

TextMeshGeneratorImpl* TextMeshGeneratorImpl::Get(const UTF16String& text, FontImpl* font, int anchor, int alignment,
                                                  float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                                  bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit,
                                                  int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetBuiltinFontImpl();
    const bool dynamic = font != nullptr && font->IsDynamic();
    const int requestedSize = fontSize, requestedStyle = fontStyle;
    // With both set to 0 before the search, requests that differ only in size or style share one
    // entry of a font that is not dynamic.
    if (!dynamic)
        fontSize = fontStyle = 0;
    // Sizes 600 and 500 find the same entry, because the limit applies before the search.
    fontSize = std::min(fontSize, kMaxFontSize);
    // Alignment 3 takes the anchor's column: anchor 5 gives alignment 2. Anchor 9 has no column,
    // so alignment 3 then goes through unchanged.
    if (anchor >= 0 && anchor <= 8 && alignment == 3)
        alignment = anchor % 3;
    const int32_t fontID = font != nullptr ? font->GetFont().GetInstanceID() : 0;
    const int frame = CurrentFrameCount();
    for (TextMeshGeneratorImpl* entry : Cache())
    {
        if (entry->Matches(text, fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect,
                           color, pixelsPerUnit, fontSize, fontStyle))
        {
            entry->m_LastUsedFrame = frame;
            return entry;
        }
    }
    // Coming after the search, the warning appears when an entry is made, not on each request that
    // finds one.
    if (!dynamic && (requestedSize != 0 || requestedStyle != 0))
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    // Anchor 9 is a wildcard for the search only; a new entry stores 0, which GetRawTextOffset has
    // a case for.
    TextMeshGeneratorImpl* entry = VORLA_NEW(TextMeshGeneratorImpl, kMemFont)(
        text, fontID, anchor == 9 ? 0 : anchor, alignment, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect,
        color, pixelsPerUnit, fontSize, fontStyle);
    // Without a font the entry is still cached, with no mesh and no cursor positions; the cursor
    // queries allow for that.
    if (font != nullptr)
        entry->Generate(*font);
    entry->m_LastUsedFrame = frame;
    Cache().push_back(entry);
    return entry;
}

void TextMeshGeneratorImpl::Generate(FontImpl& font)
{
    // Four vertices for each character and one more quad: 10 characters give 44.
    dynamic_array<UI::UIVertex> vertices(size_t(m_Text.GetLength()) * 4 + 4, UI::UIVertex(), kMemTempAlloc);
    NativeTextGenerator generator(m_Text, &font, m_Color, m_FontSize, 1.0f, Vector2f(m_WrapWidth, FLT_MAX), m_RichText,
                                  m_FontStyle, m_LineSpacing, m_Alignment, int(m_TabSize), m_PixelCorrect,
                                  m_PixelsPerUnit, 1.0f, false, false, &vertices);
    generator.Setup();
    generator.GetIndices(0).reserve(size_t(generator.GetMaxCharacters()) * 6);
    generator.ProcessString(nullptr);
    // SetMeshData derives the mesh's bounds from m_Bounds, so this has to come first.
    m_Bounds = generator.GetBounds();
    SetMeshData(generator, vertices);
}

void TextMeshGeneratorImpl::SetMeshData(NativeTextGenerator& generator, const dynamic_array<UI::UIVertex>& vertices)
{
    if (m_Mesh != nullptr)
        m_Mesh->Clear(true);
    else
        m_Mesh = CreateTextMesh(true);
    // 65532 is 4 * 16383: the cut falls between quads, and the highest index left, 65531, fits the
    // 16-bit index buffers.
    const size_t n = std::min<size_t>(vertices.size(), 65532);
    dynamic_array<Vector3f> positions(n, kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(n, kMemTempAlloc);
    dynamic_array<Vector2f> uvs(n, kMemTempAlloc);
    for (size_t i = 0; i < n; ++i)
    {
        positions[i] = vertices[i].position;
        colors[i] = vertices[i].color;
        uvs[i] = vertices[i].uv0;
    }
    m_Mesh->SetVertices(positions.data(), n);
    m_Mesh->SetColors(colors.data(), n);
    m_Mesh->SetUv(0, &uvs.data()->x, 2, n);
    m_Mesh->SetSubMeshCount(uint32_t(generator.GetMaterialCount()), true);
    for (int material = 0; material < generator.GetMaterialCount(); ++material)
    {
        const dynamic_array<uint16_t>& indices = generator.GetIndices(material);
        if (!indices.empty())
            m_Mesh->SetIndicesComplex(indices.data(), uint32_t(indices.size()), uint32_t(material), kPrimitiveTriangles,
                                      kSetIndices16Bit, 0);
    }
    // Centre and half size: bounds at (0, 0) of 40 by 20 give centre (20, 10, 0) and extents (20,
    // 10, 0).
    m_Mesh->SetBounds(AABB(Vector3f(m_Bounds.x + m_Bounds.width * 0.5f, m_Bounds.y + m_Bounds.height * 0.5f, 0.0f),
                           Vector3f(m_Bounds.width * 0.5f, m_Bounds.height * 0.5f, 0.0f)));
    m_Mesh->SetChannelsDirty(m_Mesh->GetAvailableChannels(), true);
    m_CursorPositions.assign(generator.GetCursorPositions().begin(), generator.GetCursorPositions().end());
}

Vector2f TextMeshGeneratorImpl::GetCursorPosition(const Rectf& rect, int index) const
{
    // A negative index means the start, and one past the end means the position after the last
    // character.
    int i = index < 0 ? 0 : std::min(index, m_Text.GetLength());
    // First true for i = 16383, where 16383 * 4 + 4 is 65536. The 64-bit product cannot overflow
    // on a long text.
    if (int64_t(i) * 4 + 4 >= 65536)
        i = NativeTextGenerator::kMaxCharacters;
    const Vector2f offset = GetTextOffset(rect);
    if (m_CursorPositions.empty())
        return offset;
    i = std::min(i, int(m_CursorPositions.size()) - 1);
    return Vector2f(m_CursorPositions[size_t(i)].x + offset.x, m_CursorPositions[size_t(i)].y + offset.y);
}

// A binary search over the cursor positions, which must be ordered by line and then by x. A cursor
// is on the point's line when c.y <= py < c.y + h, and within the line the nearest one wins. With
// cursors at x 0, 10 and 20, px = 14 lies between the midpoints 5 and 15 and gives 1, while px =
// 16 gives 2.
int TextMeshGeneratorImpl::GetCursorIndexAtPosition(const Rectf& rect, Vector2f point) const
{
    const int n = int(m_CursorPositions.size()) - 1;
    const Vector2f offset = GetTextOffset(rect);
    const float px = point.x - offset.x, py = point.y - offset.y;
    float h = 0.0f;
    // The font may be gone by now. Then h stays 0, no cursor counts as on the point's line, and
    // the search ends at the last cursor whose y does not exceed py.
    if (TextRendering::Font* font = dynamic_pptr_cast<TextRendering::Font>(InstanceIDToObject(m_Font)))
    {
        h = font->GetLineSpacing();
        // Line height follows the requested size: spacing 18 at font size 16 becomes 36 at size
        // 32. A size of 0 on either side keeps the font's own spacing.
        if (m_FontSize != 0 && font->GetFontSize() != 0)
            h = h * float(std::min(m_FontSize, kMaxFontSize)) / float(font->GetFontSize());
    }
    if (m_PixelCorrect)
        h = std::floor(h + 0.5f);
    if (n < 0)
        return 0;
    int lo = 0, hi = n;
    for (;;)
    {
        const int mid = (lo + hi) >> 1;
        const Vector2f c = m_CursorPositions[size_t(mid)];
        // This cursor's line ends before the point, so the answer lies further on. Each branch
        // continues only while lo <= hi still holds.
        if (c.y <= py - h)
        {
            lo = mid + 1;
            if (mid < hi)
                continue;
            break;
        }
        if (c.y > py)
        {
            hi = mid - 1;
            if (lo < mid)
                continue;
            break;
        }
        const Vector2f& next = m_CursorPositions[size_t(std::min(mid + 1, n))];
        // A line's last cursor has no neighbour on its line; the large value moves the midpoint
        // far right, so a point just past the text stays on that line.
        const float nextX = next.y == c.y ? next.x : 10000.0f;
        if ((c.x + nextX) * 0.5f < px)
        {
            lo = mid + 1;
            if (mid < hi)
                continue;
            break;
        }
        hi = mid - 1;
        const Vector2f& previous = m_CursorPositions[size_t(std::max(mid - 1, 0))];
        const float previousX = previous.y == c.y ? previous.x : -10000.0f;
        if ((c.x + previousX) * 0.5f <= px)
            return mid;
        if (lo < mid)
            continue;
        break;
    }
    // A point before the first cursor leaves hi at -1, which becomes 0; one past the last cursor
    // leaves hi at n.
    return std::max(hi, 0);
}

void TextMeshGeneratorImpl::GarbageCollect()
{
    dynamic_array<TextMeshGeneratorImpl*>& cache = Cache();
    const int frame = CurrentFrameCount();
    // Walking from the back, an erase shifts only entries already visited.
    for (size_t i = cache.size(); i-- > 0;)
    {
        // An entry last used in frame 100 is kept in frame 105 and deleted in frame 106.
        if (frame - cache[i]->m_LastUsedFrame > kKeepFrames)
        {
            TextMeshGeneratorImpl* entry = cache[i];
            cache.erase(cache.begin() + ptrdiff_t(i));
            VORLA_DELETE(entry, kMemFont);
        }
    }
}

void TextMeshGeneratorImpl::Flush()
{
    dynamic_array<TextMeshGeneratorImpl*>& cache = Cache();
    while (!cache.empty())
    {
        // The entry leaves the list before it is deleted, so the cache never holds a dead pointer.
        // Pointers that Get returned earlier are invalid afterwards.
        TextMeshGeneratorImpl* entry = cache.back();
        cache.pop_back();
        VORLA_DELETE(entry, kMemFont);
    }
}

size_t TextMeshGeneratorImpl::GetCacheSize()
{
    return Cache().size();
}
} // namespace TextRenderingPrivate
