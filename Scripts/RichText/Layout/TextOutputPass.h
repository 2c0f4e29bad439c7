#pragma once
// The output pass of GenerateTextMesh: after the character pass has placed
// every record on its line, the lines are anchored in the rectangle by the
// text's vertical alignment and each line's horizontal one, the
// distance-field scale is packed, the per-material buffers are filled and
// uploaded, and the text-changed event is raised. Main thread.

#include "Runtime/Math/Vector2.h"

#include <cstdint>

namespace Scrivo
{
struct TextScript;
class TextComponentSizing;

// What the character pass hands over besides the text's own state.
struct CharacterPassResult
{
    Vector2f extentsMin;
    Vector2f extentsMax;
    float firstLineAscender = 0.0f;
    // The lowest visible descender: the bottom the vertical anchors use.
    float maxVisibleDescender = 0.0f;
    // 1 - the width adjustment of the auto-size pass.
    float widthScale = 1.0f;
    // Records laid out; at least 1.
    int32_t characterCount = 0;
};

void TextOutputPass(TextScript* text, TextComponentSizing& kind, const CharacterPassResult& pass);
} // namespace Scrivo
