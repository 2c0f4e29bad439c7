#pragma once
// Word records and decorations of a laid-out text, derived record by record
// in the output pass once each record has its final place: words (letters,
// digits and hyphens; an apostrophe between letters keeps a word open), and
// the underline, strikethrough and highlight runs, each one strip over
// consecutive records of one style, colour (and for strikethrough one size,
// baseline and font), closed at line ends. The strips go into mesh info 0
// after the glyph quads of material 0. Main thread.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Scripts/RichText/Markup/MarkupParser.h"
#include "Scripts/RichText/Markup/TextInfo.h"

#include <cstdint>

namespace Scrivo
{
struct TextScript;
struct SCV_TextState;

class TextDecorationPass
{
public:
    // lastVertIndex: the first vertex of mesh info 0 after the glyph quads.
    TextDecorationPass(TextScript* text, int32_t characterCount, int32_t lastVertIndex);

    // Record i, already moved; offsetY is the vertical offset the records
    // after it are still to get, xScale the packed scale of the last glyph.
    // Inline: most records are a letter inside a word with no decoration,
    // and a call per record cost more than that test.
    void Step(int32_t i, const SCV_CharacterInfo& record, float offsetY, float xScale)
    {
        if (!m_inWord || i == m_count - 1 || !IsAsciiWordLetter(record.character))
            Words(i, record);
        const int32_t decorations = kFontStyleUnderline | kFontStyleStrikethrough | kFontStyleHighlight;
        if ((record.style & decorations) != 0 || m_underline.begun || m_strikethrough.begun || m_highlight.begun) [[unlikely]]
            Decorate(i, record, offsetY, xScale);
    }
    // Words closed so far.
    int32_t WordCount() const { return m_wordCount; }
    int32_t LastVertIndex() const { return m_lastVertIndex; }

private:
    // ASCII letters and digits, which always continue a word.
    static bool IsAsciiWordLetter(int32_t c)
    {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    }
    [[gnu::noinline]] void Words(int32_t i, const SCV_CharacterInfo& record);
    // The word goes on the line of record at.
    void CloseWord(int32_t first, int32_t last, const SCV_CharacterInfo& at);
    [[gnu::noinline]] void Decorate(int32_t i, const SCV_CharacterInfo& record, float offsetY, float xScale);
    void Underline(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line, float xScale);
    void EndUnderline(int32_t r, float xScale);
    void Strikethrough(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line, float offsetY, float xScale);
    void EndStrikethrough(int32_t r, float offset, float xScale);
    void Highlight(int32_t i, const SCV_CharacterInfo& record, const SCV_LineInfo& line);
    void DrawHighlight();
    // The decoration limits admit i up to the limits themselves.
    bool WithinLimits(int32_t i, const SCV_CharacterInfo& record) const;

    TextScript* m_text;
    SCV_TextState& m_state;
    int32_t m_count;
    int32_t m_lastVertIndex;
    int32_t m_wordCount = 0;
    bool m_inWord = false;
    int32_t m_wordFirst = 0;

    struct UnderlineRun
    {
        bool begun = false;
        Vector3f start{0, 0, 0};
        float startScale = 0.0f;
        float maxScale = 0.0f;
        float baseline = 32767.0f;
        ColorRGBA32 color{255, 255, 255, 255};
        int32_t lastPage = 0;
    } m_underline;
    struct StrikethroughRun
    {
        bool begun = false;
        Vector3f start{0, 0, 0};
        float scale = 0.0f;
        float pointSize = 0.0f;
        float baseline = 0.0f;
        ColorRGBA32 color{255, 255, 255, 255};
    } m_strikethrough;
    struct HighlightRun
    {
        bool begun = false;
        Vector2f start{0, 0};
        Vector2f end{0, 0};
        ColorRGBA32 color{255, 255, 0, 64};
    } m_highlight;
};
} // namespace Scrivo
