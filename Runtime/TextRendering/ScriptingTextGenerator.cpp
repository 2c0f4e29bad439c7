/*
 * Lays out one string with a font and leaves positioned quads, characters and lines in the public
 * arrays. Both GetStringRenderInfo overloads wrap their text in a TextSource and end in Generate,
 * which runs a NativeTextGenerator once, or repeatedly when it searches for the best size. The
 * accepted pass is then shifted by GetTextOffset and its y axis flipped. m_Buffers is lent to the
 * generator of each pass and handed back before the next one is built. The results stay until the
 * next call, and generated tells whether that call got to its end.
 */
#include "Runtime/TextRendering/ScriptingTextGenerator.h"

#include "Runtime/Core/UTF16String.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace TextRenderingPrivate
{
namespace
{
constexpr int kMaxFontSize = 500;

// Rounds down, then caps: 13 at a scale of 1.5 gives 19, and 400 at a scale of 2 gives 500. There
// is no lower limit, so zero stays zero.
int ScaledSize(int size, float scaleFactor)
{
    return std::min(int(std::floor(float(size) * scaleFactor)), kMaxFontSize);
}
} // namespace

ScriptingTextGenerator::ScriptingTextGenerator()
    : vertices(kMemFont), characters(kMemFont), lines(kMemFont), generated(false), extents(0.0f, 0.0f)
{
}

// The anchor counts row by row, so anchor % 3 is the column and anchor / 3 the row. Only y uses
// the bounds; the column has also gone to the generator as its alignment. With a 200 by 100 rect,
// bounds of 80 by 20 at the origin, anchor 4 and pivot (0.5, 0.5), x is 100 - 100 = 0 and y is 40
// - 50 = -10. The text then spans -10 to 10, centred on the pivot.
Vector3f ScriptingTextGenerator::GetTextOffset(Vector2f rect, const Rectf& bounds, int anchor, Vector2f pivot,
                                               bool pixelCorrect)
{
    float x = 0.0f, y = 0.0f;
    switch (anchor)
    {
        case 1: case 4: case 7: x = rect.x * 0.5f; break;
        case 2: case 5: case 8: x = rect.x; break;
        default: break;
    }
    x -= pivot.x * rect.x;
    switch (anchor)
    {
        case 0: case 1: case 2: y = -bounds.y; break;
        case 3: case 4: case 5: y = (rect.y - bounds.height) * 0.5f - bounds.y; break;
        case 6: case 7: case 8: y = rect.y - (bounds.y + bounds.height); break;
        default: break;
    }
    // The pivot is measured from the bottom while y still runs downwards here, hence 1 - pivot.y.
    // The caller does the flip.
    y -= (1.0f - pivot.y) * rect.y;
    if (pixelCorrect)
    {
        // Halves round upwards for negative values too: -2.5 becomes -2.
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector3f(x, y, 0.0f);
}

void ScriptingTextGenerator::GetStringRenderInfo(const char* text, FontImpl* font, ColorRGBA32 color, int fontSize,
                                                 float scaleFactor, float lineSpacing, int style, bool richText,
                                                 bool resizeForBestFit, int minSize, int maxSize, int verticalMode,
                                                 int horizontalMode, bool updateBounds, int anchor, Vector2f rect,
                                                 Vector2f pivot, bool generateOutOfBounds, bool alignByGeometry,
                                                 uint32_t* error)
{
    Generate(TextSource{text, nullptr, 0, 0}, font, color, fontSize, scaleFactor, lineSpacing, style, richText,
             resizeForBestFit, minSize, maxSize, verticalMode, horizontalMode, updateBounds, anchor, rect, pivot,
             generateOutOfBounds, alignByGeometry, error);
}

void ScriptingTextGenerator::GetStringRenderInfo(const uint16_t* text, int32_t length, size_t utf8Length, FontImpl* font,
                                                 ColorRGBA32 color, int fontSize, float scaleFactor, float lineSpacing,
                                                 int style, bool richText, bool resizeForBestFit, int minSize,
                                                 int maxSize, int verticalMode, int horizontalMode, bool updateBounds,
                                                 int anchor, Vector2f rect, Vector2f pivot, bool generateOutOfBounds,
                                                 bool alignByGeometry, uint32_t* error)
{
    Generate(TextSource{nullptr, text, length, utf8Length}, font, color, fontSize, scaleFactor, lineSpacing, style,
             richText, resizeForBestFit, minSize, maxSize, verticalMode, horizontalMode, updateBounds, anchor, rect,
             pivot, generateOutOfBounds, alignByGeometry, error);
}

// On failure utf8Length is left untouched. An empty text succeeds with a count of 0.
bool ScriptingTextGenerator::DirectUTF16Length(const uint16_t* text, int32_t length, size_t* utf8Length)
{
    size_t bytes = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const uint16_t unit = text[i];
        // A zero unit would end the UTF-8 form early, and units from 0xD800 start with the
        // surrogates, which do not stand for a character alone.
        if (unit == 0 || unit >= 0xD800)
            return false;
        // The units U+0061, U+00E9 and U+20AC add 1, 2 and 3 bytes, 6 in all.
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    }
    *utf8Length = bytes;
    return true;
}

void ScriptingTextGenerator::Generate(const TextSource& text, FontImpl* font, ColorRGBA32 color, int fontSize,
                                      float scaleFactor, float lineSpacing, int style, bool richText,
                                      bool resizeForBestFit, int minSize, int maxSize, int verticalMode,
                                      int horizontalMode, bool updateBounds, int anchor, Vector2f rect, Vector2f pivot,
                                      bool generateOutOfBounds, bool alignByGeometry, uint32_t* error)
{
    if (error != nullptr)
        *error = 0;
    // Cleared before anything can fail. Without a font the arrays still hold the earlier result,
    // so generated has to be checked before they are read.
    generated = false;
    if (font == nullptr)
    {
        if (error != nullptr)
            *error = 4;
        return;
    }
    const int alignment = (anchor >= 0 && anchor <= 8) ? anchor % 3 : 0;
    const float boxWidth = rect.x * scaleFactor + 0.0001f;
    const float boxHeight = rect.y * scaleFactor + 0.0001f;
    // FLT_MAX lifts the limit on an axis that may overflow.
    const Vector2f layoutBox(horizontalMode == kHorizontalOverflow ? FLT_MAX : boxWidth,
                             verticalMode == kVerticalOverflow ? FLT_MAX : boxHeight);
    // With both axes free there is no box to fit into, so the search is skipped.
    const bool bestFit = resizeForBestFit && !(verticalMode == kVerticalOverflow && horizontalMode == kHorizontalOverflow);
    if (fontSize == 0 && font->IsDynamic())
        fontSize = font->GetFont().GetFontSize();
    const int size = ScaledSize(fontSize, scaleFactor);
    int minimum = ScaledSize(minSize, scaleFactor);
    // Taking the larger of the two sizes keeps a maxSize below minSize from reversing the range,
    // which std::clamp does not allow.
    int maximum = ScaledSize(std::max(minSize, maxSize), scaleFactor);
    const int baseSize = bestFit ? std::clamp(size, minimum, std::max(minimum, maximum)) : size;

    UTF16String utf16 = text.utf8 != nullptr ? UTF16String(text.utf8, kMemFont)
                                             : UTF16String(text.utf16, text.utf16Length, kMemFont);
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so the byte count serves as an upper
    // estimate when room for the quads is made.
    const size_t utf8Length = text.utf8 != nullptr ? std::strlen(text.utf8) : text.utf8Length;
    // Best fit bisects between minimum and maximum, starting from the clamped size. With 10 to 40
    // and a start of 14 that fits, the next try is (14 + 40 + 1) / 2 = 27. If that fails, maximum
    // becomes 26 and the next try is 20. Once the limits meet, a last pass at that size produces
    // the result.
    int current = baseSize;
    for (;;)
    {
        // Kept, not freed: the next text mostly needs the same room. The
        // generator sets every field of each quad it writes, and only those
        // are kept.
        vertices.resize_uninitialized(utf8Length * 4 + 4);
        // The size given stays baseSize in every pass; only the ratio changes, as 27 / 14 in the
        // example above. A baseSize of 0 gets the ratio 1 to avoid a division by zero.
        NativeTextGenerator generator(utf16, font, color, baseSize, scaleFactor, layoutBox, richText, style, lineSpacing,
                                      alignment, 4, true, 1.0f, baseSize != 0 ? float(current) / float(baseSize) : 1.0f,
                                      generateOutOfBounds, alignByGeometry, &vertices);
        generator.KeepNoIndices();
        generator.UseBuffers(m_Buffers);
        generator.Setup();
        const bool fits = generator.ProcessString(error);
        if (bestFit && minimum < maximum)
        {
            if (fits)
                minimum = current;
            else
                maximum = current - 1;
            // Rounding up keeps the try above minimum while the range is open; rounding down would
            // repeat a size that already fits and never end. If the very first try fails at the
            // minimum, say 10, maximum drops to 9 and this gives 10 again, which ends the search.
            current = (minimum + maximum + 1) / 2;
            generator.ReturnBuffers(m_Buffers);
            continue;
        }
        const Rectf bounds = generator.GetBounds();
        // Measured bounds count only on an axis that overflows and only with updateBounds;
        // otherwise the scaled box is reported. The text is placed inside these extents, not
        // inside the rect passed in.
        extents.x = horizontalMode == kHorizontalOverflow && updateBounds ? bounds.width : boxWidth;
        extents.y = verticalMode == kVerticalOverflow && updateBounds ? bounds.height : boxHeight;
        const Vector3f offset = GetTextOffset(extents, bounds, anchor, pivot, true);
        // Taking the smaller count means the resize can only shrink the array, so it never exposes
        // unwritten vertices.
        const size_t written = std::min(generator.GetVertexCount(), vertices.size());
        vertices.resize_uninitialized(written);
#if defined(__SSE2__)
        // x and y as one pair, y's sign flipped by its bit as negation does.
        const __m128 pair = _mm_setr_ps(offset.x, offset.y, 0.0f, 0.0f);
        // Negative zero has just the sign bit set, so the XOR negates y and leaves x as it is. The
        // store writes two floats, so z is untouched; this relies on y lying directly after x.
        const __m128 flipY = _mm_setr_ps(0.0f, -0.0f, 0.0f, 0.0f);
        for (UI::UIVertex& vertex : vertices)
        {
            __m64* xy = reinterpret_cast<__m64*>(&vertex.position.x);
            _mm_storel_pi(xy, _mm_xor_ps(_mm_add_ps(_mm_loadl_pi(_mm_setzero_ps(), xy), pair), flipY));
        }
#else
        for (UI::UIVertex& vertex : vertices)
        {
            vertex.position.x += offset.x;
            vertex.position.y = -(vertex.position.y + offset.y);
        }
#endif
        const dynamic_array<Vector2f>& cursors = generator.GetCursorPositions();
        const dynamic_array<float>& advances = generator.GetAdvances();
        // One entry per cursor position. Cursors beyond the last advance get a width of 0.
        characters.resize_uninitialized(cursors.size());
        for (size_t i = 0; i < cursors.size(); ++i)
            characters[i] = CharInfo{Vector2f(cursors[i].x + offset.x, -(cursors[i].y + offset.y)),
                                     i < advances.size() ? advances[i] : 0.0f};
        lines = generator.GetLines();
        for (LineInfo& line : lines)
            line.topY = -(line.topY + offset.y);
        // Must come after the loops above, as cursors and advances are references obtained from
        // the generator.
        generator.ReturnBuffers(m_Buffers);
        generated = true;
        return;
    }
}
} // namespace TextRenderingPrivate
