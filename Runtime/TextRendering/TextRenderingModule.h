#pragma once
// The text-rendering module: its interface object for the other modules (the
// text mesh cache and one font query) and its start-up and clean-up.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>

class UTF16String;

namespace TextRendering
{
class Font;
class TextMeshGenerator;

class ITextRendering
{
public:
    virtual ~ITextRendering() {}
    virtual TextMeshGenerator* TMGenGet(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                        float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                        ColorRGBA32 color, float pixelsPerUnit, int fontSize, int fontStyle) = 0;
    virtual Vector2f TMGenGetCursorPosition(TextMeshGenerator* entry, const Rectf& rect, int index) = 0;
    virtual int TMGenGetCursorIndexAtPosition(TextMeshGenerator* entry, const Rectf& rect, Vector2f point) = 0;
    virtual void TMGenFlush() = 0;
    virtual int FontGetNumCharactersThatFitWithinWidth(Font& font, const UTF16String& text, float width, int size,
                                                       int style) = 0;
};
} // namespace TextRendering

void RegisterModule_TextRendering();
void InitializeTextRenderingModule();
void CleanupTextRenderingModule();
