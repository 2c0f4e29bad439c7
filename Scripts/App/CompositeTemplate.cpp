/*
 * Turns a format string into a list of segments once, then replays that list for each set of
 * arguments. The constructor splits the source into literal runs and numbered items;
 * AppendSegments walks them in order and hands numbers to the three free functions, which write
 * through stack buffers with std::to_chars. AppendTo replays all segments, while ContinueInPlace
 * skips a leading {0} and shifts the argument numbers by one.
 */
#include "Scripts/App/CompositeTemplate.h"

#include <charconv>

namespace App
{
void AppendShortestFloat(std::string& out, float value)
{
    // The longest float in fixed form, a tiny negative one such as -1.1754944e-38, needs under 50
    // characters, so the result's error code needs no check.
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed);
    out.append(text, result.ptr);
}

void AppendFixedFloat(std::string& out, float value, int decimals)
{
    char text[128];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, decimals);
    // The largest float has 39 digits before the point, so the 20 decimals a template may ask for
    // fit. A direct caller asking for far more overflows the buffer and gets the shortest form
    // instead.
    if (result.ec == std::errc())
        out.append(text, result.ptr);
    else
        AppendShortestFloat(out, value);
}

void AppendInt(std::string& out, int32_t value)
{
    char text[16];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    out.append(text, result.ptr);
}

CompositeTemplate::CompositeTemplate(std::string_view source) : m_Source(source)
{
    std::string literal;
    auto flush = [&] {
        if (!literal.empty())
            m_Segments.push_back({std::move(literal)});
        literal.clear();
    };
    for (size_t i = 0; i < source.size(); ++i)
    {
        const char c = source[i];
        // Doubled braces are tested before items, so "{{0}}" becomes the literal "{0}" and not an
        // item.
        if ((c == '{' || c == '}') && i + 1 < source.size() && source[i + 1] == c)
        {
            literal += c;
            ++i;
            continue;
        }
        if (c != '{')
        {
            literal += c;
            continue;
        }
        const size_t close = source.find('}', i);
        const std::string_view item = close == std::string_view::npos ? std::string_view() : source.substr(i + 1, close - i - 1);
        const size_t colon = item.find(':');
        const std::string_view number = item.substr(0, colon);
        int index = -1;
        // The whole number must be consumed, so "{1x}" is refused. A number too large for int
        // leaves index at -1, which the later range test refuses.
        const bool indexRead = !number.empty() &&
                               std::from_chars(number.data(), number.data() + number.size(), index).ptr == number.data() + number.size();
        int decimals = -1;
        bool formatRead = true;
        if (colon != std::string_view::npos)
        {
            const std::string_view format = item.substr(colon + 1);
            formatRead = format.size() >= 2 && (format[0] == 'F' || format[0] == 'f') &&
                         std::from_chars(format.data() + 1, format.data() + format.size(), decimals).ptr == format.data() + format.size() &&
                         decimals >= 0 && decimals <= 20;
        }
        // Just the brace is kept and scanning resumes behind it, so in "{x}{0}" the text "{x}"
        // stays literal and {0} is still found.
        if (close == std::string_view::npos || !indexRead || index < 0 || !formatRead)
        {
            literal += c;
            continue;
        }
        // The pending literal must go in before the item, or the text would come out after it.
        flush();
        m_Segments.push_back({std::string(), index, decimals});
        i = close;
    }
    flush();
}

bool CompositeTemplate::StartsWithTextSoFar() const
{
    return !m_Segments.empty() && m_Segments[0].index == 0 && m_Segments[0].decimals < 0;
}

void CompositeTemplate::AppendSegments(std::string& out, size_t first, std::span<const FormatArg> args, int indexShift) const
{
    for (size_t s = first; s < m_Segments.size(); ++s)
    {
        const Segment& segment = m_Segments[s];
        if (segment.index < 0)
        {
            out += segment.literal;
            continue;
        }
        // With a shift of 1, {2} reads args[1].
        const int at = segment.index - indexShift;
        if (at < 0 || static_cast<size_t>(at) >= args.size())
            continue;
        const FormatArg& arg = args[static_cast<size_t>(at)];
        switch (arg.kind)
        {
            case FormatArg::kText: out += arg.text; break;
            case FormatArg::kInt: AppendInt(out, arg.integer); break;
            case FormatArg::kFloat:
                if (segment.decimals < 0)
                    AppendShortestFloat(out, arg.single);
                else
                    AppendFixedFloat(out, arg.single, segment.decimals);
                break;
        }
    }
}

void CompositeTemplate::AppendTo(std::string& out, std::span<const FormatArg> args) const
{
    AppendSegments(out, 0, args, 0);
}

void CompositeTemplate::ContinueInPlace(std::string& textSoFar, std::span<const FormatArg> args) const
{
    if (StartsWithTextSoFar())
    {
        AppendSegments(textSoFar, 1, args, 1);
        return;
    }
    // Not a continuing template: format it whole with the text as {0}.
    std::vector<FormatArg> all;
    all.reserve(args.size() + 1);
    // The argument is a view, so it needs its own copy of the text before textSoFar is cleared and
    // rewritten.
    const std::string previous = textSoFar;
    all.push_back(FormatArg::Text(previous));
    all.insert(all.end(), args.begin(), args.end());
    textSoFar.clear();
    AppendSegments(textSoFar, 0, all, 0);
}
} // namespace App
