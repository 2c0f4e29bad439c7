#pragma once
// GenerateTextMesh for both rich-text components, first wave: the character
// pass places every code on its line (tags executed, first visible
// character, case mapping and small caps, spacing, tabs, line feeds), then
// the output pass (Layout/TextOutputPass) anchors the lines in the rectangle
// by the text's vertical alignment and each line's horizontal one, packs the
// distance-field scale, fills the per-material buffers and uploads them. Wrapping, overflow,
// automatic sizing, kerning, sprites and decorations are not laid out yet.
// Main thread.

namespace Scrivo
{
struct TextScript;
class TextComponentSizing;

void GenerateTextMeshFor(TextScript* text, TextComponentSizing& kind);
} // namespace Scrivo
