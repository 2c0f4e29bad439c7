/*
 * Turns a UTF-16 text into vertex quads in the caller's array, in one pass with a pen that moves
 * along the baseline. Setup comes first: it parses the markup, has the font cache the glyphs and
 * sizes the per-character arrays that ProcessString then fills. Characters are placed before the
 * height of their line is known, so a line is finished later, when a break or a wrap aligns it and
 * RegisterNewLine moves it down to its baseline. Slot i of the quads, cursors, advances and sizes
 * belongs to text position i, tags included. GetBounds reads extremes gathered on the way, so it
 * is called after ProcessString.
 */
#include "Runtime/TextRendering/NativeTextGenerator.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace TextRenderingPrivate
{
namespace
{
// Sizes above this are measured as this size in ScaledMetric and in the line heights of
// RegisterNewLine.
constexpr int kMaxFontSize = 500;

// Restores the previous restriction word when it goes.
class RefuseImmediateDestruction
{
public:
    // The flag is ORed into the current word, so restrictions already in force stay in force.
    RefuseImmediateDestruction()
        : m_Previous(SetExecutionRestrictions(ExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction)))
    {
    }
    ~RefuseImmediateDestruction() { SetExecutionRestrictions(m_Previous); }

private:
    ExecutionRestrictions m_Previous;
};

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}
} // namespace

// The pixel size is the requested size, or the font's own when that is 0, times sizeRatio and
// rounded to nearest: 13 at ratio 1.5 gives 19.5 and so 20. m_FormatStack starts from m_PixelSize,
// so m_PixelSize must stay declared before it in the class.
NativeTextGenerator::NativeTextGenerator(const UTF16String& text, FontImpl* font, ColorRGBA32 color, int fontSize,
                                         float scaleFactor, Vector2f extents, bool richText, int style,
                                         float lineSpacing, int alignment, int tabSize, bool pixelCorrect,
                                         float pixelsPerUnit, float sizeRatio, bool generateOutOfBounds,
                                         bool alignByGeometry, dynamic_array<UI::UIVertex>* output)
    : m_Text(text), m_Font(font), m_Color(color), m_FontSize(fontSize), m_ScaleFactor(scaleFactor),
      m_Extents(extents), m_RichText(richText), m_Style(style), m_LineSpacing(lineSpacing), m_Alignment(alignment),
      m_TabSize(tabSize), m_PixelCorrect(pixelCorrect), m_PixelsPerUnit(pixelsPerUnit), m_SizeRatio(sizeRatio),
      m_GenerateOutOfBounds(generateOutOfBounds), m_AlignByGeometry(alignByGeometry), m_Output(output),
      m_FormatChanges(kMemFont),
      m_PixelSize(int(std::floor(float(fontSize != 0 ? fontSize : font->GetFont().GetFontSize()) * sizeRatio + 0.5f))),
      m_FormatStack(color, m_PixelSize, style), m_NextFormatChange(0), m_CharacterIndex(0), m_PreviousCharacter(-1),
      m_WordStart(0), m_LineStart(0), m_LastVisibleCharacter(0), m_MaxCharacters(0), m_MaterialCount(1),
      m_Top(FLT_MAX), m_Bottom(0.0f), m_PreviousDescent(0.0f), m_LineWidth(0.0f), m_WordWidth(0.0f),
      m_WordStartX(0.0f), m_SpaceCount(0), m_WidestLine(0.0f), m_Pen(0.0f, 0.0f, 0.0f), m_Fits(true),
      m_TabPixels(0.0f), m_CursorPositions(kMemFont), m_Advances(kMemFont), m_CharacterSizes(kMemFont),
      m_Lines(kMemFont), m_WritePosition(0)
{
    // The elements of an array member are default constructed, so their memory label is set here
    // and not in the initializer list.
    for (dynamic_array<uint16_t>& indices : m_Indices)
        indices.set_memory_label(kMemFont);
}

void NativeTextGenerator::UseBuffers(Buffers& buffers)
{
    // Emptied before the swap because RegisterNewLine takes an empty m_Lines to mean the first
    // line; records left from an earlier run would give that line the wrong offset.
    buffers.cursorPositions.resize_uninitialized(0);
    buffers.advances.resize_uninitialized(0);
    buffers.characterSizes.resize_uninitialized(0);
    buffers.lines.resize_uninitialized(0);
    SwapArrays(buffers);
    m_Shapes = &buffers.shapes;
}

void NativeTextGenerator::ReturnBuffers(Buffers& buffers)
{
    // The same swap undoes itself, so this must get the buffers that UseBuffers got. Afterwards
    // the getters see the generator's own arrays again, not the results of the run.
    SwapArrays(buffers);
    m_Shapes = &m_OwnShapes;
}

void NativeTextGenerator::SwapArrays(Buffers& buffers)
{
    m_CursorPositions.swap(buffers.cursorPositions);
    m_Advances.swap(buffers.advances);
    m_CharacterSizes.swap(buffers.characterSizes);
    m_Lines.swap(buffers.lines);
}

NativeTextGenerator::GlyphShapes::Source NativeTextGenerator::ShapeSource() const
{
    GlyphShapes::Source source{};
    source.font = m_Font;
    source.lookupGeneration = m_Font->GetLookupGeneration();
    // Floats are compared by their bits, so the defaulted equality is exact and even a NaN matches
    // itself.
    source.pixelsPerUnitBits = std::bit_cast<uint32_t>(m_PixelsPerUnit);
    source.trackingBits = std::bit_cast<uint32_t>(m_Font->m_Tracking);
    source.pixelCorrect = m_PixelCorrect;
    source.padding = m_Font->m_CharacterPadding;
    source.convertCase = m_Font->m_ConvertCase;
    source.asciiStartOffset = m_Font->m_AsciiStartOffset;
    source.fontSize = m_Font->GetFont().GetFontSize();
    // The atlas's size is read only for fonts without padding.
    if (source.padding == 0)
    {
        if (Texture* texture = m_Font->GetFont().GetTexture())
        {
            // The address serves only as an identity to compare; it is not read through.
            source.texture = texture;
            source.textureWidth = texture->GetDataWidth();
            source.textureHeight = texture->GetDataHeight();
        }
    }
    return source;
}

// Rounds to the nearest multiple of one pixel in layout units, halves going up. At 2 pixels per
// unit 1.3 becomes floor(2.6 + 0.5) / 2 = 1.5. Without pixel correction the value passes through
// unchanged.
float NativeTextGenerator::Snap(float value) const
{
    if (!m_PixelCorrect)
        return value;
    // One pixel per unit scales by exactly one: the same value without the division.
    if (m_PixelsPerUnit == 1.0f)
        return std::floor(value + 0.5f);
    return std::floor(value * m_PixelsPerUnit + 0.5f) / m_PixelsPerUnit;
}

// Font metrics are given at the font's own size and scaled in proportion: 15 at font size 16
// becomes 30 at size 32. When either size is 0 the metric is used unscaled, which also avoids a
// division by zero.
float NativeTextGenerator::ScaledMetric(float metric, float size) const
{
    const int fontSize = m_Font->GetFont().GetFontSize();
    if (size != 0.0f && fontSize != 0)
        metric = metric * std::min(size, float(kMaxFontSize)) / float(fontSize);
    return Snap(metric);
}

float NativeTextGenerator::Ascent(float size) const
{
    return ScaledMetric(m_Font->m_Ascent, size);
}

// Negative for a font that reaches below its baseline: callers subtract it from a y that grows
// downward to get the bottom of the line.
float NativeTextGenerator::Descent(float size) const
{
    return ScaledMetric(m_Font->m_Descent, size);
}

float NativeTextGenerator::LineHeight(float size) const
{
    return ScaledMetric(m_Font->GetFont().GetLineSpacing(), size);
}

// The order matters. Tag sizes and materials are resolved before the font caches glyphs for them,
// and the kept shapes are checked only after that caching, which may have changed what they were
// measured from.
bool NativeTextGenerator::Setup()
{
    if (m_RichText)
        GetFormatString(m_Text, m_FormatChanges);
    m_MaterialCount = 1;
    for (TextFormatChange& change : m_FormatChanges)
    {
        // A size of 0 in a tag stands for the text's default. That branch leaves out m_SizeRatio
        // because m_PixelSize already contains it. With a scale of 2 and a ratio of 1, a tag size
        // of 20 becomes 40; fractions are cut off.
        if ((change.flags & kFormatSize) != 0)
            change.format.size = change.format.size != 0 ? int(float(change.format.size) * m_ScaleFactor * m_SizeRatio)
                                                         : int(float(m_PixelSize) * m_ScaleFactor);
        if ((change.flags & (kFormatMaterial | kFormatImage)) != 0)
        {
            // The unsigned cast lets one comparison catch negative indices too: -1 becomes a huge
            // number and falls back to material 0.
            if (uint32_t(change.format.material) >= uint32_t(kMaxMaterials))
            {
                WarningString(::Format("Only %d materials are allowed per TextMesh.", kMaxMaterials).c_str());
                change.format.material = 0;
            }
            // Counts up to the highest index used, gaps included: a text that uses only materials
            // 0 and 2 reports 3.
            m_MaterialCount = std::max(m_MaterialCount, change.format.material + 1);
        }
    }
    {
        // The inner block limits the restriction to the two caching calls. The space is requested
        // by itself because the tab width below is measured from it even when the text contains
        // none.
        RefuseImmediateDestruction refuse;
        const uint16_t space = ' ';
        m_Font->CacheFontForText(&space, 1, m_PixelSize, m_PixelsPerUnit, uint32_t(m_Style), nullptr);
        m_Font->CacheFontForText(m_Text.GetText(), m_Text.GetLength(), m_PixelSize, m_PixelsPerUnit, uint32_t(m_Style),
                                 &m_FormatChanges);
    }
    const GlyphShapes::Source source = ShapeSource();
    if (!(m_Shapes->source == source))
    {
        // Clearing the bits is enough, since InsertCharacter reads a record only once its bit is
        // set again.
        std::fill(std::begin(m_Shapes->known), std::end(m_Shapes->known), 0);
        m_Shapes->source = source;
    }
    float space = m_Font->GetCharacterAdvance(' ', m_PixelSize, uint32_t(m_Style), m_PixelsPerUnit, nullptr);
    if (space == 0.0f)
        space = 4.0f;
    // Whole pixels, cut off: 4 spaces of 4.6 make 18.4 and so 18. A font that reports no advance
    // for the space counts as 4 per space.
    m_TabPixels = float(int(float(m_TabSize) * space));

    const int64_t outputSize = m_Output != nullptr ? int64_t(m_Output->size()) : 0;
    // Four vertices are held back for the closing line break: an output of 44 has room for (44 -
    // 4) / 4 = 10 characters. The signed type lets an empty or absent output go to -1, which is
    // then raised to 0.
    m_MaxCharacters = int(std::max<int64_t>(std::min<int64_t>((outputSize - 4) / 4, m_Text.GetLength()), 0));
    // Triangle indices are 16 bits wide. 16383 characters plus the closing quad would need 65536
    // vertices, while 16382 need 65532 and still fit.
    if (int64_t(m_MaxCharacters) * 4 + 4 >= 65536)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_MaxCharacters = kMaxCharacters;
    }
    // The extra entry belongs to the closing line break at index m_MaxCharacters.
    m_CursorPositions.resize_initialized(size_t(m_MaxCharacters) + 1, Vector2f(0.0f, 0.0f));
    m_Advances.resize_initialized(size_t(m_MaxCharacters) + 1, 0.0f);
    m_CharacterSizes.resize_initialized(size_t(m_MaxCharacters) + 1, 0.0f);
    m_WritePosition = 0;
    m_Fits = true;
    return true;
}

void NativeTextGenerator::WriteVertex(UI::UIVertex& to, const Vector3f& position, Vector2f uv, ColorRGBA32 color)
{
    UI::UIVertex v;
    v.position = position;
    v.uv0 = uv;
    v.color = color;
    to = v;
}

UI::UIVertex* NativeTextGenerator::FreshQuad(int index)
{
    UI::UIVertex* quad = Quad(index);
    for (int i = 0; i < 4; ++i)
        quad[i] = UI::UIVertex();
    return quad;
}

// Gives a character that draws nothing its four vertices, all at the pen, so that later quads stay
// at index * 4. It gets no triangles.
void NativeTextGenerator::WritePointQuad()
{
    UI::UIVertex* quad = FreshQuad(m_CharacterIndex);
    for (int i = 0; i < 4; ++i)
        quad[i].position = m_Pen;
    m_WritePosition = size_t(m_CharacterIndex + 1) * 4;
}

void NativeTextGenerator::AddTriangles(int material)
{
    if (!m_KeepIndices)
        return;
    const uint16_t base = uint16_t(m_CharacterIndex * 4);
    // Two triangles that share corners 0 and 2. Character 3 has base 12 and yields 13, 14, 12 and
    // 14, 15, 12.
    const uint16_t triangles[6] = {uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3), base};
    // The clamp keeps the index inside m_Indices whatever material the format stack holds; Setup
    // checks only the changes that carry a material or image flag.
    dynamic_array<uint16_t>& indices = m_Indices[std::clamp(material, 0, kMaxMaterials - 1)];
    const size_t at = indices.size();
    indices.resize_uninitialized(at + 6);
    std::copy(triangles, triangles + 6, indices.data() + at);
}

// Runs once past the last character with a made-up line break, so the last line is aligned and
// registered like the others: "ab" takes three passes. It continues from the current pen, line
// records and format position without resetting them, so a generator serves one run.
bool NativeTextGenerator::ProcessString(uint32_t* error)
{
    m_CharacterIndex = 0;
    // Setup leaves at least one cursor entry, so an empty array means it has not run. The size
    // test catches an output that shrank since Setup.
    if (m_Output == nullptr || m_Output->size() < size_t(m_MaxCharacters) * 4 + 4 || m_CursorPositions.empty())
        return false;
    // The ascent of the last size met: sizes change only at format tags.
    float ascentSize = 0.0f, ascent = 0.0f;
    bool ascentKnown = false;
    for (;;)
    {
        // Most characters start no format change: only their size is kept.
        if (m_NextFormatChange < m_FormatChanges.size() &&
            m_FormatChanges[m_NextFormatChange].startPosition <= m_CharacterIndex)
        {
            if (!ProcessFormatForPosition())
                return false;
        }
        else
            m_CharacterSizes[size_t(m_CharacterIndex)] = float(Format().size);
        // Read only now because ProcessFormatForPosition may have moved the index past tags and
        // images.
        const int index = m_CharacterIndex;
        const uint16_t character = index < m_MaxCharacters ? m_Text[index] : uint16_t('\n');
        const float size = float(Format().size);
        if (!ascentKnown || size != ascentSize)
        {
            ascentSize = size;
            ascent = Ascent(size);
            ascentKnown = true;
        }
        // Provisional: m_Pen.y is still the baseline of the previous line here, and
        // RegisterNewLine later moves the cursor together with its quad.
        m_CursorPositions[size_t(index)] = Vector2f(m_Pen.x, m_Pen.y - ascent);
        if (character == '\t')
        {
            if (!InsertTab())
                return false;
        }
        else if (character == ' ')
            InsertSpace();
        else if (character == '\n')
        {
            if (!InsertLineBreak())
            {
                m_Fits = false;
                return false;
            }
        }
        else if (!InsertCharacter(character, error))
            return false;
        m_CharacterIndex = index + 1;
        if (index >= m_MaxCharacters)
            break;
    }
    return m_Fits;
}

// Applies every change due at the current position. Skipping a tag moves the index, which can make
// the next change due at once: one at 0 that skips 3 characters and another at 3 are both handled
// in a single call.
bool NativeTextGenerator::ProcessFormatForPosition()
{
    while (m_NextFormatChange < m_FormatChanges.size() &&
           m_FormatChanges[m_NextFormatChange].startPosition <= m_CharacterIndex)
    {
        const TextFormatChange& change = m_FormatChanges[m_NextFormatChange];
        // Taken before an image uses up a slot, so the image fills the first skipped position. One
        // at 5 that skips 12 has its quad at 5 and point quads at 6 to 16.
        const int skipEnd = m_CharacterIndex + change.skipCharacters;
        m_FormatStack.PushFormat(change);
        // An image takes one character's slot, so none is placed at the
        // closing break past the last character.
        if ((change.flags & kFormatImage) != 0 && (change.flags & kFormatClose) == 0 &&
            m_CharacterIndex < m_MaxCharacters)
        {
            const TextFormat& format = Format();
            // An image is as tall as the current text size, or the font's own size or ascent when
            // that comes to 0. Its width follows the proportions of its rectangle: 20 high at 2:1
            // is 40 wide.
            float h = Snap(float(format.size));
            if (h == 0.0f)
            {
                const int fontSize = m_Font->GetFont().GetFontSize();
                h = Snap(fontSize != 0 ? float(fontSize) : m_Font->m_Ascent);
            }
            const Rectf& image = change.format.imageRect;
            const float w = Snap(h * (image.width / image.height));
            UI::UIVertex* quad = FreshQuad(m_CharacterIndex);
            quad[0].position = Vector3f(m_Pen.x, m_Pen.y - h, m_Pen.z);
            quad[1].position = Vector3f(m_Pen.x + w, m_Pen.y - h, m_Pen.z);
            quad[2].position = Vector3f(m_Pen.x + w, m_Pen.y, m_Pen.z);
            quad[3].position = Vector3f(m_Pen.x, m_Pen.y, m_Pen.z);
            quad[0].uv0 = Vector2f(image.x, image.y + image.height);
            quad[1].uv0 = Vector2f(image.x + image.width, image.y + image.height);
            quad[2].uv0 = Vector2f(image.x + image.width, image.y);
            quad[3].uv0 = Vector2f(image.x, image.y);
            for (int i = 0; i < 4; ++i)
                quad[i].color = format.color;
            AddTriangles(format.material);
            m_WritePosition = size_t(m_CharacterIndex + 1) * 4;
            m_CursorPositions[size_t(m_CharacterIndex)] = Vector2f(m_Pen.x, m_Pen.y);
            m_Advances[size_t(m_CharacterIndex)] = w;
            // Recording the height lets RegisterNewLine count the image when it looks for the
            // tallest item of the line.
            m_CharacterSizes[size_t(m_CharacterIndex)] = h;
            if (m_SpaceCount >= 1)
            {
                m_SpaceCount = 0;
                m_WordStart = m_CharacterIndex;
                m_WordStartX = m_Pen.x;
            }
            if (m_Extents.x > 0.0f && m_Pen.x + w > m_Extents.x && !WordWrap())
                return false;
            m_WordWidth += w;
            m_Pen.x += w;
            m_LineWidth += w;
            // The next character is then looked up as a pair with code 0, not with the character
            // before the image.
            m_PreviousCharacter = 0;
            ++m_CharacterIndex;
        }
        while (m_CharacterIndex < skipEnd && m_CharacterIndex < m_MaxCharacters)
        {
            // Skipped tag characters keep their slots but have no width, and a size of 0 so that
            // they do not affect the line height.
            WritePointQuad();
            m_CursorPositions[size_t(m_CharacterIndex)] = Vector2f(m_Pen.x, m_Pen.y);
            m_Advances[size_t(m_CharacterIndex)] = 0.0f;
            m_CharacterSizes[size_t(m_CharacterIndex)] = 0.0f;
            ++m_CharacterIndex;
        }
        ++m_NextFormatChange;
    }
    // Stored after all changes are applied, so the character that follows the tags gets the new
    // size. The index may equal m_MaxCharacters here, which the extra entry allows for.
    m_CharacterSizes[size_t(m_CharacterIndex)] = float(Format().size);
    return true;
}

// Binary search, so the font's pairs must be sorted by previous character and then by current one.
// Pairs that are not listed, and the start of the text where previous is -1, give 0. Values scale
// with the size: -2 at font size 16 becomes -4 at 32.
float NativeTextGenerator::KerningOf(int previous, uint16_t character, int size) const
{
    const KerningValues& kerning = m_Font->m_KerningValues;
    if (kerning.empty() || previous < 0)
        return 0.0f;
    const std::pair<uint16_t, uint16_t> key(uint16_t(previous), character);
    const KerningEntry* found = std::lower_bound(kerning.begin(), kerning.end(), key,
                                                 [](const KerningEntry& e, const std::pair<uint16_t, uint16_t>& k) { return e.first < k; });
    // lower_bound returns the first entry not less than the key, which can be a different pair.
    if (found == kerning.end() || found->first != key)
        return 0.0f;
    float value = found->second;
    const int fontSize = m_Font->GetFont().GetFontSize();
    if (m_PixelSize != 0 && size != 0 && fontSize != 0)
        value *= float(size) / float(fontSize);
    return Snap(value);
}

NativeTextGenerator::GlyphShape NativeTextGenerator::MeasureGlyph(uint16_t character, int size, int style)
{
    GlyphShape shape{};
    Rectf vert;
    m_Font->GetCharacterRenderInfo(character, size, uint32_t(style), m_PixelsPerUnit, vert, shape.uv, shape.flipped, &shape.flags);
    shape.advance = Snap(m_Font->GetCharacterAdvance(character, size, uint32_t(style), m_PixelsPerUnit, &shape.flags));
    // A glyph without width gets a flat quad as wide as its advance.
    if (vert.width == 0.0f)
        vert = Rectf(vert.x, vert.y, shape.advance, 0.0f);
    shape.left = Snap(vert.x);
    shape.right = Snap(vert.x + vert.width);
    // The sign changes because the glyph rectangle counts y upward and the layout counts it
    // downward.
    shape.top = Snap(-vert.y);
    shape.bottom = Snap(-(vert.y + vert.height));
    if (m_Font->m_CharacterPadding == 0)
    {
        if (Texture* texture = m_Font->GetFont().GetTexture())
        {
            // Without padding the quad grows by half a pixel on each side, and the atlas rectangle
            // below by half a texel to match. This comes after the snapping, so the edges lie half
            // a pixel off the grid.
            const float half = 0.5f / m_PixelsPerUnit;
            shape.left -= half;
            shape.right += half;
            shape.top -= half;
            shape.bottom += half;
            const float texWidth = float(texture->GetDataWidth()), texHeight = float(texture->GetDataHeight());
            Rectf& uv = shape.uv;
            if (texWidth > 0.0f && texHeight > 0.0f)
            {
                // Sign makes the rectangle grow outward even when its width or height is negative,
                // and leaves an empty one alone. In an atlas 100 wide, x 0.2 and width 0.1 become
                // 0.195 and 0.11.
                uv.x -= 0.5f * Sign(uv.width) / texWidth;
                uv.width += Sign(uv.width) / texWidth;
                uv.y -= 0.5f * Sign(uv.height) / texHeight;
                uv.height += Sign(uv.height) / texHeight;
            }
        }
    }
    return shape;
}

bool NativeTextGenerator::InsertCharacter(uint16_t character, uint32_t* error)
{
    const TextFormat& format = Format();
    GlyphShape measured;
    const GlyphShape* shape = &measured;
    if (character < GlyphShapes::kCount)
    {
        GlyphShapes& shapes = *m_Shapes;
        // The cache holds one size and style at a time, so a change of either drops all its
        // shapes.
        if (format.size != shapes.size || format.style != shapes.style)
        {
            std::fill(std::begin(shapes.known), std::end(shapes.known), 0);
            shapes.size = format.size;
            shapes.style = format.style;
        }
        // One bit per character in 64-bit words: 'A' is 65 and so uses bit 1 of word 1.
        uint64_t& known = shapes.known[character >> 6];
        const uint64_t bit = uint64_t(1) << (character & 63);
        if ((known & bit) == 0)
        {
            shapes.shapes[character] = MeasureGlyph(character, format.size, format.style);
            known |= bit;
        }
        shape = &shapes.shapes[character];
    }
    else
        measured = MeasureGlyph(character, format.size, format.style);
    // The flags are kept with the shape, so a cached character reports them just as a fresh one
    // does.
    if (error != nullptr)
        *error |= shape->flags;
    const float advance = shape->advance;
    m_Advances[size_t(m_CharacterIndex)] = advance;
    const float left = shape->left, right = shape->right, top = shape->top, bottom = shape->bottom;
    const Rectf& uv = shape->uv;
    const bool flipped = shape->flipped;

    const float kerning = m_Font->m_KerningValues.empty() ? 0.0f : KerningOf(m_PreviousCharacter, character, format.size);
    // Kerning moves the pen before the quad is written and counts in the word width, so it is kept
    // when the word moves to the next line.
    m_Pen.x += kerning;
    m_LineWidth += kerning;
    m_WordWidth += kerning;

    Vector2f uvs[4] = {Vector2f(uv.x, uv.y + uv.height), Vector2f(uv.x + uv.width, uv.y + uv.height),
                       Vector2f(uv.x + uv.width, uv.y), Vector2f(uv.x, uv.y)};
    // Exchanging two opposite corners transposes the picture inside the quad, for glyphs the atlas
    // holds flipped.
    if (flipped)
        std::swap(uvs[0], uvs[2]);
    UI::UIVertex* quad = Quad(m_CharacterIndex);
    const ColorRGBA32 color = format.color;
    WriteVertex(quad[0], Vector3f(m_Pen.x + left, m_Pen.y + top, m_Pen.z), uvs[0], color);
    WriteVertex(quad[1], Vector3f(m_Pen.x + right, m_Pen.y + top, m_Pen.z), uvs[1], color);
    WriteVertex(quad[2], Vector3f(m_Pen.x + right, m_Pen.y + bottom, m_Pen.z), uvs[2], color);
    WriteVertex(quad[3], Vector3f(m_Pen.x + left, m_Pen.y + bottom, m_Pen.z), uvs[3], color);
    if (m_KeepIndices)
        AddTriangles(format.material);
    m_WritePosition = size_t(m_CharacterIndex + 1) * 4;

    // The first character after spaces or tabs starts a new word. Its x is remembered as the
    // distance the word moves left if it wraps.
    if (m_SpaceCount >= 1)
    {
        m_SpaceCount = 0;
        m_WordStart = m_CharacterIndex;
        m_WordStartX = m_Pen.x;
    }
    // Tested after the quad is written, because WordWrap moves this character along with its word,
    // but before the advance is added. In a box 100 wide, with a word begun at 80, the pen at 95
    // and an advance of 10, the wrap puts the pen at 15 and the advance then takes it to 25.
    if (m_Extents.x > 0.0f && m_Pen.x + advance > m_Extents.x && !WordWrap())
        return false;
    m_WordWidth += advance;
    m_Pen.x += advance;
    m_LineWidth += advance;
    m_PreviousCharacter = character;
    return true;
}

// Spaces do not wrap, even past the box width; the next visible character does the test. The quad
// has no triangles, but its right corners lie at the end of the advance, so alignment by geometry
// can measure it.
void NativeTextGenerator::InsertSpace()
{
    const TextFormat& format = Format();
    if (!m_SpaceKnown || format.size != m_SpaceSize || format.style != m_SpaceStyle)
    {
        m_SpaceAdvance = Snap(m_Font->GetCharacterAdvance(' ', format.size, uint32_t(format.style), m_PixelsPerUnit, nullptr));
        m_SpaceKnown = true;
        m_SpaceSize = format.size;
        m_SpaceStyle = format.style;
    }
    const float advance = m_SpaceAdvance;
    UI::UIVertex* quad = Quad(m_CharacterIndex);
    const Vector3f end(m_Pen.x + advance, m_Pen.y, m_Pen.z);
    const ColorRGBA32 white = UI::UIVertex().color;
    WriteVertex(quad[0], m_Pen, Vector2f(0.0f, 0.0f), white);
    WriteVertex(quad[1], end, Vector2f(0.0f, 0.0f), white);
    WriteVertex(quad[2], end, Vector2f(0.0f, 0.0f), white);
    WriteVertex(quad[3], m_Pen, Vector2f(0.0f, 0.0f), white);
    m_WritePosition = size_t(m_CharacterIndex + 1) * 4;
    m_Advances[size_t(m_CharacterIndex)] = advance;
    // Only the first space of a run records the character before it, so a wrapped line is aligned
    // without its trailing spaces. In "ab  c" both spaces leave this at 1.
    if (m_SpaceCount++ == 0)
        m_LastVisibleCharacter = m_CharacterIndex - 1;
    m_LineWidth += advance;
    m_WordWidth = 0.0f;
    m_Pen.x += advance;
}

bool NativeTextGenerator::InsertTab()
{
    if (m_SpaceCount++ == 0)
        m_LastVisibleCharacter = m_CharacterIndex;
    // A tab size of no pixels keeps the pen where it is.
    const float n = m_TabPixels > 0.0f ? std::floor(m_Pen.x / m_TabPixels) + 1.0f : 0.0f;
    // The next stop lies strictly beyond the pen: with tabs of 18, a pen at 18 or at 20 goes to
    // 36.
    const float stop = m_TabPixels > 0.0f ? Snap(n * m_TabPixels) : m_Pen.x;
    m_Advances[size_t(m_CharacterIndex)] = stop - m_Pen.x;
    m_Pen.x = stop;
    m_LineWidth = stop;
    WritePointQuad();
    m_WordWidth = 0.0f;
    if (m_Extents.x > 0.0f && n * m_TabPixels > m_Extents.x)
        return WordWrap();
    return true;
}

bool NativeTextGenerator::InsertLineBreak()
{
    WritePointQuad();
    m_Advances[size_t(m_CharacterIndex)] = 0.0f;
    // Aligned up to the character before the break, so trailing spaces count here, unlike at a
    // wrap. On an empty line that character lies before the line start and nothing is shifted.
    FixLineHorizontalOffset(m_LineStart, m_CharacterIndex, m_CharacterIndex - 1);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    // The range includes the break itself, whose recorded size gives an empty line its height.
    if (!RegisterNewLine(m_LineStart, m_CharacterIndex + 1))
        return false;
    m_Pen.x = 0.0f;
    m_LineWidth = 0.0f;
    m_SpaceCount = 0;
    m_LastVisibleCharacter = m_WordStart = m_LineStart = m_CharacterIndex + 1;
    return true;
}

bool NativeTextGenerator::WordWrap()
{
    // The word fills the whole line, so it is cut before the current character, and the run no
    // longer counts as fitting.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = m_CharacterIndex;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        m_LastVisibleCharacter = m_CharacterIndex - 1;
        m_Fits = false;
    }
    FixLineHorizontalOffset(m_LineStart, m_WordStart - 1, m_LastVisibleCharacter);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    const float penBefore = m_Pen.y;
    if (!RegisterNewLine(m_LineStart, m_WordStart))
        return false;
    const float lineOffset = m_Pen.y - penBefore;
    const int count = m_CharacterIndex - m_WordStart + 1;
    // The line above has been registered without this word, so its characters, the current one
    // included, move to x 0 and down by the same step as the pen. They move down again when their
    // own line is registered.
    OffsetCharacters(Vector2f(-m_WordStartX, lineOffset), Quad(m_WordStart), &m_CursorPositions[size_t(m_WordStart)], count);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0.0f;
    m_LastVisibleCharacter = m_WordStart;
    return true;
}

// Finishes the characters from first up to, but not including, end as one line, with metrics taken
// from its largest character. Returns false when the line is dropped for lack of height, which
// stops the layout.
bool NativeTextGenerator::RegisterNewLine(int first, int end)
{
    float largest = 0.0f;
    for (int i = first; i < end; ++i)
        largest = std::max(largest, m_CharacterSizes[size_t(i)]);
    const float s = float(int(largest));
    const float ascent = Ascent(s), descent = Descent(s), lineHeight = LineHeight(s);
    const float leading = lineHeight - (ascent - descent);
    // The first baseline lies one ascent below 0, so the line's top is at 0. Later steps use the
    // previous line's descent, so mixed sizes do not collide: ascent 15, descent -4 and line
    // height 22 give a leading of 3 and, at spacing 1, a step of 3 + 15 + 4 = 22.
    const float offset = m_Lines.empty() ? ascent : Snap(m_LineSpacing * (leading + ascent - m_PreviousDescent));
    if (end > first)
        OffsetCharacters(Vector2f(0.0f, offset), Quad(first), &m_CursorPositions[size_t(first)], end - first);
    m_Pen.y += offset;

    if (m_Pen.y - descent > m_Extents.y)
    {
        m_Fits = false;
        if (!m_GenerateOutOfBounds)
        {
            // The line is cut off as a whole: the vertex count and the per-character arrays end at
            // its first character, and it adds neither a line record nor bounds.
            m_WritePosition = size_t(first) * 4;
            m_CursorPositions.resize_uninitialized(size_t(first));
            m_Advances.resize_uninitialized(size_t(first));
            m_CharacterSizes.resize_uninitialized(size_t(first));
            return false;
        }
    }
    if (m_AlignByGeometry)
    {
        // Reads the vertices after they were moved to the final baseline; measured earlier, they
        // would still lie one line step too high.
        for (int i = first; i < end; ++i)
        {
            const UI::UIVertex* quad = Quad(i);
            for (int v = 0; v < 4; ++v)
            {
                m_Top = std::min(m_Top, quad[v].position.y);
                m_Bottom = std::max(m_Bottom, quad[v].position.y);
            }
        }
    }
    else
    {
        m_Top = std::min(m_Top, m_Pen.y - ascent - (m_Font->m_UseLegacyBoundsCalculation ? leading : 0.0f));
        m_Bottom = std::max(m_Bottom, m_Pen.y - descent);
    }
    m_PreviousDescent = descent;
    // The same scaling as ScaledMetric but without snapping, then cut to whole pixels for the
    // record: 17 at font size 16 becomes 21.25 at size 20 and is stored as 21.
    const float unroundedHeight = m_Font->GetFont().GetFontSize() != 0 && s != 0.0f
                                      ? m_Font->GetFont().GetLineSpacing() * std::min(s, float(kMaxFontSize)) /
                                            float(m_Font->GetFont().GetFontSize())
                                      : m_Font->GetFont().GetLineSpacing();
    m_Lines.push_back(LineInfo{first, int(unroundedHeight), m_Pen.y - ascent, leading});
    return true;
}

// Aligns around x = 0, not inside the box: the left edge, the middle or the right edge of the line
// lands there. A line from 0 to 60 moves by 0, -30 or -60. The pen itself is not shifted.
void NativeTextGenerator::FixLineHorizontalOffset(int lineStart, int lastCharacter, int lastVisible)
{
    if (lastVisible < lineStart)
        return;
    const float left = m_AlignByGeometry ? Quad(lineStart)[0].position.x : m_CursorPositions[size_t(lineStart)].x;
    const float right = m_AlignByGeometry ? Quad(lastVisible)[1].position.x
                                          : m_CursorPositions[size_t(lastVisible)].x + m_Advances[size_t(lastVisible)];
    float shift = 0.0f;
    switch (m_Alignment)
    {
        case 0: shift = -Snap(left); break;
        case 1: shift = -Snap((left + right) * 0.5f); break;
        case 2: shift = -Snap(right); break;
        default: return;
    }
    // Reaches past lastVisible, so trailing spaces move with their line.
    const int count = lastCharacter - lineStart + 1;
    if (count > 0)
        OffsetCharacters(Vector2f(shift, 0.0f), Quad(lineStart), &m_CursorPositions[size_t(lineStart)], count);
}

void NativeTextGenerator::OffsetCharacters(Vector2f offset, UI::UIVertex* firstVertex, Vector2f* firstCursor, int count)
{
    // Positions and cursors are sums on a pen that starts at +0, so none is
    // -0 and adding a zero of either sign leaves each as it is.
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
#if defined(__SSE2__)
    // x and y moved as one pair per vertex.
    const __m128 pair = _mm_setr_ps(offset.x, offset.y, 0.0f, 0.0f);
    for (int i = 0; i < count * 4; ++i)
    {
        // Loads and stores just x and y, which must be adjacent floats in the position; z is left
        // untouched.
        __m64* xy = reinterpret_cast<__m64*>(&firstVertex[i].position.x);
        _mm_storel_pi(xy, _mm_add_ps(_mm_loadl_pi(_mm_setzero_ps(), xy), pair));
    }
#else
    for (int i = 0; i < count * 4; ++i)
    {
        firstVertex[i].position.x += offset.x;
        firstVertex[i].position.y += offset.y;
    }
#endif
    // A caller may pass null to move the vertices alone.
    if (firstCursor != nullptr)
    {
        for (int i = 0; i < count; ++i)
        {
            firstCursor[i].x += offset.x;
            firstCursor[i].y += offset.y;
        }
    }
}

// Places the box around x = 0 as FixLineHorizontalOffset places the lines: a widest line of 60,
// centred, gives x -30 and width 60. At least one line must have been registered, since m_Top
// starts at FLT_MAX.
Rectf NativeTextGenerator::GetBounds() const
{
    const float top = Snap(m_Top), bottom = Snap(m_Bottom);
    const float height = bottom - top;
    float width = Snap(m_WidestLine);
    float x = 0.0f;
    switch (m_Alignment)
    {
        case 0: x = 0.0f; break;
        case 1: x = -Snap(m_WidestLine * 0.5f); break;
        case 2: x = -width; break;
        default: width = 0.0f; break;
    }
    return Rectf(x, top, width, height);
}
} // namespace TextRenderingPrivate
