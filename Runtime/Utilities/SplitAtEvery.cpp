#include "Runtime/Utilities/SplitAtEvery.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::vector<std::string> SplitAtEvery(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The texts split are short runs of short tokens, where a search call per
// part costs more than the part: sixteen bytes are compared at once and the
// separators found taken from the mask.
void SplitAtEveryView(std::string_view text, char separator, std::vector<std::string_view>& parts)
{
    parts.clear();
    const char* const begin = text.data();
    const size_t size = text.size();
    size_t start = 0;
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(separator);
    for (; at + 16 <= size; at += 16)
    {
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at)), wanted)));
        while (mask != 0)
        {
            const size_t found = at + size_t(__builtin_ctz(mask));
            parts.emplace_back(begin + start, found - start);
            start = found + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; at < size; ++at)
        if (begin[at] == separator)
        {
            parts.emplace_back(begin + start, at - start);
            start = at + 1;
        }
    parts.emplace_back(begin + start, size - start);
}

std::vector<std::string_view> SplitAtEveryView(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    SplitAtEveryView(text, separator, parts);
    return parts;
}
