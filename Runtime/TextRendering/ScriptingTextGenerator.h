#pragma once
// The native part of a script TextGenerator: the last result of a generation
// with best-fit sizing, the text placed in its rectangle by anchor and pivot,
// and the results in the script side's coordinates (y up, relative to the
// rectangle's pivot). Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"
#include "Runtime/UI/UIVertex.h"

namespace TextRenderingPrivate
{
class FontImpl;

class ScriptingTextGenerator
{
public:
    enum VerticalWrapMode { kVerticalTruncate = 0, kVerticalOverflow = 1 };
    enum HorizontalWrapMode { kHorizontalWrap = 0, kHorizontalOverflow = 1 };

    ScriptingTextGenerator();

    // Error word: 4 without a font, else the font's size and style bits.
    void GetStringRenderInfo(const char* text, FontImpl* font, ColorRGBA32 color, int fontSize, float scaleFactor,
                             float lineSpacing, int style, bool richText, bool resizeForBestFit, int minSize,
                             int maxSize, int verticalMode, int horizontalMode, bool updateBounds, int anchor,
                             Vector2f extents, Vector2f pivot, bool generateOutOfBounds, bool alignByGeometry,
                             uint32_t* error);
    // The same for text already in UTF-16 whose units DirectUTF16Length
    // accepts: the generator reads them as the UTF-8 form would give them.
    void GetStringRenderInfo(const uint16_t* text, int32_t length, size_t utf8Length, FontImpl* font, ColorRGBA32 color,
                             int fontSize, float scaleFactor, float lineSpacing, int style, bool richText,
                             bool resizeForBestFit, int minSize, int maxSize, int verticalMode, int horizontalMode,
                             bool updateBounds, int anchor, Vector2f extents, Vector2f pivot, bool generateOutOfBounds,
                             bool alignByGeometry, uint32_t* error);
    // True, with the UTF-8 byte count, when every unit is a character from
    // U+0001 to U+D7FF: text that goes through UTF-8 and back unchanged.
    static bool DirectUTF16Length(const uint16_t* text, int32_t length, size_t* utf8Length);
    static Vector3f GetTextOffset(Vector2f extents, const Rectf& bounds, int anchor, Vector2f pivot, bool pixelCorrect);

    dynamic_array<UI::UIVertex> vertices;
private:
    struct TextSource
    {
        const char* utf8;
        const uint16_t* utf16;
        int32_t utf16Length;
        size_t utf8Length;
    };
    void Generate(const TextSource& text, FontImpl* font, ColorRGBA32 color, int fontSize, float scaleFactor,
                  float lineSpacing, int style, bool richText, bool resizeForBestFit, int minSize, int maxSize,
                  int verticalMode, int horizontalMode, bool updateBounds, int anchor, Vector2f extents,
                  Vector2f pivot, bool generateOutOfBounds, bool alignByGeometry, uint32_t* error);
public:
    dynamic_array<CharInfo> characters;
    dynamic_array<LineInfo> lines;
    bool generated;
    Vector2f extents;

private:
    NativeTextGenerator::Buffers m_Buffers;
};
} // namespace TextRenderingPrivate
