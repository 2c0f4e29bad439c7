#pragma once
// The legacy markup of the text generator: tags for bold, italic, colour,
// size, material and inline images, parsed into a list of format changes,
// and the stack of formats in force while a text is walked. Tags stay in the
// text; the generator gives their characters no glyph. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>

class UTF16String;

namespace TextRenderingPrivate
{
struct TextFormat
{
    int32_t style;
    ColorRGBA32 color;
    int32_t size;
    int32_t material;
    Rectf imageRect;
};
static_assert(sizeof(TextFormat) == 32);

enum TextFormatFlags : uint32_t
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatImage = 32,
    kFormatClose = 0x8000,
};

struct TextFormatChange
{
    // Index of the tag's "<" in UTF-16 code units.
    int32_t startPosition;
    // Code units from the "<" to where parsing stopped, inclusive; 0 for the
    // closing twin of an image tag.
    int32_t skipCharacters;
    TextFormat format;
    uint32_t flags;
};
static_assert(sizeof(TextFormatChange) == 44);

// Clears the list, then fills it with every tag of the text, or leaves it
// empty when the tags are not balanced.
void GetFormatString(const UTF16String& text, dynamic_array<TextFormatChange>& changes);

class FormatStack
{
public:
    FormatStack(ColorRGBA32 color, int size, int style);
    // Pops for a closing change, otherwise pushes the top with the change applied.
    void PushFormat(const TextFormatChange& change);
    const TextFormat& Top() const { return m_Formats.back(); }
    size_t Depth() const { return m_Formats.size(); }

private:
    dynamic_array<TextFormat> m_Formats;
};
} // namespace TextRenderingPrivate
