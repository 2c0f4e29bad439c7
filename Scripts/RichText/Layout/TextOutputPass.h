#pragma once
// The output pass of GenerateTextMesh: after the character pass has placed
// every record on its line, the text is anchored in the rectangle by its
// vertical alignment (or on the shown page) and each line by its own
// alignment (justified and flush lines spread their gap), the second texture
// coordinates are mapped and packed with the distance-field scale, the
// visibility limits hide records, the per-material buffers are filled, the
// records and lines move to their places, words and decorations are derived,
// the buffers are uploaded unless the text only lays out, and the
// text-changed event is raised. Main thread.

#include "Runtime/Math/Vector2.h"

#include <cstdint>

namespace Scrivo
{
struct TextScript;
class TextComponentSizing;

// What the character pass hands over besides the text's own state.
struct CharacterPassResult
{
    // The extremes of the visible quads.
    Vector2f extentsMin;
    Vector2f extentsMax;
    float firstLineAscender = 0.0f;
    float firstLineCapHeight = 0.0f;
    // The lowest visible descender: the bottom the vertical anchors use.
    float maxVisibleDescender = 0.0f;
    // 1 - the width adjustment of the auto-size pass.
    float widthScale = 1.0f;
    // Records laid out; at least 1.
    int32_t characterCount = 0;
};

void TextOutputPass(TextScript* text, TextComponentSizing& kind, const CharacterPassResult& pass);
} // namespace Scrivo
