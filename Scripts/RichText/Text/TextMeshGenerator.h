#pragma once
// GenerateTextMesh for both rich-text components. The character pass places
// every code on a pen line: element and font chosen, scaled, kerned, spaced,
// styled (bold, italic, scripts, case), its quad and its line and page
// recorded. When an element runs past the right edge the pass rewinds to the
// last saved break point and opens a new line (or applies the overflow
// mode); below the bottom it applies the overflow mode; automatic sizing
// searches the largest size that fits. Every restart is the next turn of one
// loop, so the stack stays flat. The output pass (Layout/TextOutputPass)
// then places the lines in the rectangle and builds the meshes. Main thread.
//
// The layout state and the fields that hold it (markup state m, text state s):
//   pen                              m.m_xAdvance
//   line maxima                      s.m_maxLineAscender, s.m_maxLineDescender
//   ascender the line was placed by  s.m_startOfLineAscender
//   first line's ascender, cap       s.m_maxAscender, s.m_maxCapHeight
//   lowest line descender            s.m_maxDescender
//   visible quads' bounds            s.m_meshExtentsMin, s.m_meshExtentsMax
//   style, colour                    m.m_currentFontStyle, m.m_markupColor
//   baseline shift, script scale     m.m_baselineOffset, m.m_fontScaleMultiplier
//   tag line height, width           m.m_lineHeight, m.m_width
//   monospace, no-break, no-parse    m.m_monoSpacing, m.m_isNonBreakingSpace, m.m_isTagParsingSuspended
//   tag transform                    m.m_characterMatrix, m.m_isCharacterMatrixSet
//   tag gradient                     m.m_colorGradientPreset
//   line opens a page                m.m_isNewPage
//   line's counters                  s.m_firstCharacterOfLine, ..., s.m_lineVisibleCharacterCount

#include <cstdint>

namespace Scrivo
{
struct TextScript;
class TextComponentSizing;

void GenerateTextMeshFor(TextScript* text, TextComponentSizing& kind);

// With false every text takes the full sizing and character passes; tests
// compare the plain texts' layouts both ways. On by default.
void SetPlainTextPathEnabled(bool enabled);
bool PlainTextPathEnabled();

// Moves records startIndex to endIndex (inclusive) down by offset: corners,
// ascender, baseline, descender, and the vertices of the visible ones.
void AdjustLineOffset(TextScript* text, int32_t startIndex, int32_t endIndex, float offset);
} // namespace Scrivo
