#include "Scripts/RichText/Layout/TextCharacterClasses.h"

#include <algorithm>
#include <iterator>

namespace Scrivo
{
namespace
{
struct CodeRange
{
    int32_t first, last;
};

#include "Scripts/RichText/Layout/TextCharacterClassTables.inc"

template<size_t N>
bool InRanges(const CodeRange (&ranges)[N], int32_t c)
{
    const CodeRange* r = std::upper_bound(std::begin(ranges), std::end(ranges), c, [](int32_t v, const CodeRange& e) { return v < e.first; });
    return r != std::begin(ranges) && c <= (r - 1)->last;
}
} // namespace

bool CharacterIsLetterOrDigit(int32_t c)
{
    return c >= 0 && c < 0x10000 && InRanges(kLetterOrDigitRanges, c);
}

bool CharacterIsPunctuation(int32_t c)
{
    return c >= 0 && c < 0x10000 && InRanges(kPunctuationRanges, c);
}

bool CharacterIsSeparator(int32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool CharacterIsWhiteSpace(int32_t c)
{
    return CharacterIsSeparator(c) || (c >= 9 && c <= 13) || c == 0x85;
}
} // namespace Scrivo
