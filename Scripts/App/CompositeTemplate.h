#pragma once
// Composite format templates ("{index[:format]}" items, "{{" and "}}"
// escapes), parsed once and appended into a text. Floats without a format
// are written in the shortest fixed form that reads back to the same float
// ("6.6666665", "10", "-0.5"); "F<n>" gives n decimals; ints in decimal;
// texts as they are. A template whose first item is {0}, the text so far,
// appends to that text in place, so a growing report is never re-copied.
// Any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace App
{
struct FormatArg
{
    enum Kind : uint8_t
    {
        kText,
        kInt,
        kFloat,
    };
    Kind kind;
    std::string_view text;
    int32_t integer = 0;
    float single = 0.0f;

    static FormatArg Text(std::string_view value) { return {kText, value}; }
    static FormatArg Int(int32_t value) { return {kInt, {}, value}; }
    static FormatArg Float(float value) { return {kFloat, {}, 0, value}; }
};

class CompositeTemplate
{
public:
    // A malformed template (an unclosed item, a stray '}', a bad index or
    // format) keeps its bad part as literal text; the templates are our own.
    explicit CompositeTemplate(std::string_view source);

    // Appends the formatted items to out; an item past args is left out.
    void AppendTo(std::string& out, std::span<const FormatArg> args) const;
    // Template starting with {0}: appends the rest to textSoFar, which is
    // argument 0 (args holds arguments 1 onwards).
    void ContinueInPlace(std::string& textSoFar, std::span<const FormatArg> args) const;
    bool StartsWithTextSoFar() const;
    const std::string& Source() const { return m_Source; }

private:
    struct Segment
    {
        std::string literal;   // used when index < 0
        int index = -1;
        int decimals = -1;     // "F<n>"; -1: shortest
    };
    void AppendSegments(std::string& out, size_t first, std::span<const FormatArg> args, int indexShift) const;

    std::string m_Source;
    std::vector<Segment> m_Segments;
};

// The shortest fixed form of a float that reads back to it.
void AppendShortestFloat(std::string& out, float value);
void AppendFixedFloat(std::string& out, float value, int decimals);
void AppendInt(std::string& out, int32_t value);
} // namespace App
