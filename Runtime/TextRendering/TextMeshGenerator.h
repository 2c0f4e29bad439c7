#pragma once
// A cache of finished text layouts as meshes, for immediate-mode GUI text and
// text meshes: a request with equal parameters returns the same entry without
// new layout; an entry not requested for more than 5 frames is destroyed. An
// entry pointer is valid until the next garbage collection or flush; callers
// ask again every frame. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/UI/UIVertex.h"

#include <cstdint>

class Mesh;
class MeshVertexFormat;

namespace TextRenderingPrivate
{
class FontImpl;
class NativeTextGenerator;
}

namespace TextRendering
{
class TextMeshGenerator
{
public:
    // Where the layout starts inside the rectangle, by the entry's anchor.
    Vector2f GetRawTextOffset(const Rectf& rect) const;
    // The raw offset, rounded to whole pixels when the entry is pixel correct.
    Vector2f GetTextOffset(const Rectf& rect) const;

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetBounds() const { return m_Bounds; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }

    // The one layout of every entry's mesh: position, colour and UV0 in one
    // stream, 24 bytes a vertex. Null before graphics start and after clean-up.
    static MeshVertexFormat* GetVertexFormat();

protected:
    TextMeshGenerator(const UTF16String& text, int32_t font, int anchor, int alignment, float wrapWidth, float tabSize,
                      float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit,
                      int fontSize, int fontStyle);

    Mesh* m_Mesh;
    int32_t m_Font;
    Rectf m_Bounds;
    int m_Anchor;
    bool m_PixelCorrect;
    float m_WrapWidth;
    int m_Alignment;
    float m_LineSpacing;
    float m_TabSize;
    bool m_RichText;
    int m_FontSize;
    float m_PixelsPerUnit;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    UTF16String m_Text;
    dynamic_array<Vector2f> m_CursorPositions;
    int m_LastUsedFrame;
};
} // namespace TextRendering

namespace TextRenderingPrivate
{
class TextMeshGeneratorImpl : public TextRendering::TextMeshGenerator
{
public:
    // Never null. A null font means the built-in "Arial.ttf"; anchor 9 matches
    // any anchor and alignment.
    static TextMeshGeneratorImpl* Get(const UTF16String& text, FontImpl* font, int anchor, int alignment,
                                      float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                      bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit, int fontSize,
                                      int fontStyle);
    static void GarbageCollect();
    static void Flush();
    static size_t GetCacheSize();

    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, Vector2f point) const;

    ~TextMeshGeneratorImpl();

private:
    using TextMeshGenerator::TextMeshGenerator;
    bool Matches(const UTF16String& text, int32_t font, int anchor, int alignment, float wrapWidth, float tabSize,
                 float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, float pixelsPerUnit,
                 int fontSize, int fontStyle) const;
    void Generate(FontImpl& font);
    void SetMeshData(NativeTextGenerator& generator, const dynamic_array<UI::UIVertex>& vertices);
};

// The built-in "Arial.ttf" font, looked up once; null without it.
FontImpl* GetBuiltinFontImpl();
// A hidden, unsaved mesh of its own, reset and awoken.
Mesh* CreateTextMesh(bool internalFlag);
} // namespace TextRenderingPrivate
