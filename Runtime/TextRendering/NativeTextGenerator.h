#pragma once
// Lays out one text with one font: a quad of four UI vertices per character,
// lines broken at the box width and aligned, stacked with the font's vertical
// metrics, the legacy markup applied, per-character cursor positions and
// advances and per-line records kept, and the bounds measured. Pixels, x to
// the right and y downward. Lives for one layout run. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/TextRendering/TextFormat.h"
#include "Runtime/UI/UIVertex.h"

#include <cstdint>

namespace TextRenderingPrivate
{
class FontImpl;

struct LineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(LineInfo) == 16);

struct CharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(CharInfo) == 12);

class NativeTextGenerator
{
public:
    static constexpr int kMaxMaterials = 8;
    static constexpr int kMaxCharacters = 16382;

    // The output's size when given sets the maximum number of characters. The
    // text is read in place: it must outlive the generator.
    NativeTextGenerator(const UTF16String& text, FontImpl* font, ColorRGBA32 color, int fontSize, float scaleFactor,
                        Vector2f extents, bool richText, int style, float lineSpacing, int alignment, int tabSize,
                        bool pixelCorrect, float pixelsPerUnit, float sizeRatio, bool generateOutOfBounds,
                        bool alignByGeometry, dynamic_array<UI::UIVertex>* output);
    // A temporary text would be gone before the generator reads it.
    NativeTextGenerator(UTF16String&& text, FontImpl* font, ColorRGBA32 color, int fontSize, float scaleFactor,
                        Vector2f extents, bool richText, int style, float lineSpacing, int alignment, int tabSize,
                        bool pixelCorrect, float pixelsPerUnit, float sizeRatio, bool generateOutOfBounds,
                        bool alignByGeometry, dynamic_array<UI::UIVertex>* output) = delete;
    NativeTextGenerator(const NativeTextGenerator&) = delete;
    NativeTextGenerator& operator=(const NativeTextGenerator&) = delete;

    // A character's snapped advance and quad corners and its atlas rectangle
    // at one size and style, with the font's flag bits its look-up raised.
    struct GlyphShape
    {
        float advance, left, right, top, bottom;
        Rectf uv;
        bool flipped;
        uint32_t flags;
    };
    // The shapes of the first characters at the last size and style met, and
    // everything else they were measured from; a run whose font, glyph
    // records, atlas or snapping differ measures them again.
    struct GlyphShapes
    {
        static constexpr int kCount = 128;
        struct Source
        {
            const FontImpl* font;
            uint64_t lookupGeneration;
            uint32_t pixelsPerUnitBits, trackingBits;
            bool pixelCorrect;
            int32_t padding, convertCase, asciiStartOffset, fontSize;
            const void* texture;
            int32_t textureWidth, textureHeight;
            bool operator==(const Source&) const = default;
        };
        GlyphShape shapes[kCount];
        uint64_t known[kCount / 64] = {};
        int size = 0, style = 0;
        Source source{};
    };

    // Working arrays a caller keeps between runs, so their room is reused.
    struct Buffers
    {
        dynamic_array<Vector2f> cursorPositions{kMemFont};
        dynamic_array<float> advances{kMemFont};
        dynamic_array<float> characterSizes{kMemFont};
        dynamic_array<LineInfo> lines{kMemFont};
        // Kept as long as what they were measured from stays.
        GlyphShapes shapes;
    };
    // Before Setup: the run works in these, the arrays emptied first and
    // the shapes kept where Setup finds them still true.
    void UseBuffers(Buffers& buffers);
    // After the run has been read: the arrays go back to the caller.
    void ReturnBuffers(Buffers& buffers);

    // For callers that read only the vertices: no triangle lists are kept.
    void KeepNoIndices() { m_KeepIndices = false; }
    bool Setup();
    // True when every character was placed without breaking a word and every
    // line fits the height. The error word (may be null) gets the font's bits.
    bool ProcessString(uint32_t* error);
    Rectf GetBounds() const;
    void OffsetCharacters(Vector2f offset, UI::UIVertex* firstVertex, Vector2f* firstCursor, int count);

    int GetMaxCharacters() const { return m_MaxCharacters; }
    int GetMaterialCount() const { return m_MaterialCount; }
    // Vertices written from the start of the output.
    size_t GetVertexCount() const { return m_WritePosition; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<LineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    dynamic_array<uint16_t>& GetIndices(int material) { return m_Indices[material]; }
    const dynamic_array<TextFormatChange>& GetFormatChanges() const { return m_FormatChanges; }
    int GetPixelSize() const { return m_PixelSize; }

private:
    void SwapArrays(Buffers& buffers);
    float Snap(float value) const;
    float ScaledMetric(float metric, float size) const;
    float Ascent(float size) const;
    float Descent(float size) const;
    float LineHeight(float size) const;
    const TextFormat& Format() const { return m_FormatStack.Top(); }
    UI::UIVertex* Quad(int index) { return m_Output->data() + size_t(index) * 4; }
    // The quad with every field at its default, for a writer to fill; so the
    // output needs no values before the run.
    UI::UIVertex* FreshQuad(int index);
    // One vertex whole, the fields a quad writer leaves at their defaults.
    static void WriteVertex(UI::UIVertex& to, const Vector3f& position, Vector2f uv, ColorRGBA32 color);
    void WritePointQuad();
    void AddTriangles(int material);

    bool ProcessFormatForPosition();
    bool InsertCharacter(uint16_t character, uint32_t* error);
    void InsertSpace();
    bool InsertTab();
    bool InsertLineBreak();
    bool WordWrap();
    bool RegisterNewLine(int first, int end);
    void FixLineHorizontalOffset(int lineStart, int lastCharacter, int lastVisible);
    float KerningOf(int previous, uint16_t character, int size) const;

    GlyphShape MeasureGlyph(uint16_t character, int size, int style);
    // The font and its atlas do not change while the text is laid out: the
    // shapes are checked against them once, after the atlas took the text.
    GlyphShapes::Source ShapeSource() const;
    GlyphShapes m_OwnShapes;
    GlyphShapes* m_Shapes = &m_OwnShapes;
    // The space's snapped advance at the last size and style a space met.
    bool m_SpaceKnown = false;
    int m_SpaceSize = 0, m_SpaceStyle = 0;
    float m_SpaceAdvance = 0.0f;

    const UTF16String& m_Text;
    FontImpl* m_Font;
    ColorRGBA32 m_Color;
    int m_FontSize;
    float m_ScaleFactor;
    Vector2f m_Extents;
    bool m_RichText;
    int m_Style;
    float m_LineSpacing;
    int m_Alignment;
    int m_TabSize;
    bool m_PixelCorrect;
    float m_PixelsPerUnit;
    float m_SizeRatio;
    bool m_GenerateOutOfBounds;
    bool m_AlignByGeometry;
    dynamic_array<UI::UIVertex>* m_Output;

    dynamic_array<TextFormatChange> m_FormatChanges;
    dynamic_array<uint16_t> m_Indices[kMaxMaterials];
    int m_PixelSize;
    FormatStack m_FormatStack;
    size_t m_NextFormatChange;
    int m_CharacterIndex;
    int m_PreviousCharacter;
    int m_WordStart, m_LineStart, m_LastVisibleCharacter;
    int m_MaxCharacters;
    int m_MaterialCount;
    float m_Top, m_Bottom;
    float m_PreviousDescent;
    float m_LineWidth, m_WordWidth, m_WordStartX;
    int m_SpaceCount;
    float m_WidestLine;
    Vector3f m_Pen;
    bool m_Fits;
    float m_TabPixels;
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<float> m_Advances;
    dynamic_array<float> m_CharacterSizes;
    dynamic_array<LineInfo> m_Lines;
    size_t m_WritePosition;
    bool m_KeepIndices = true;
};
} // namespace TextRenderingPrivate
