/*
 * Sorts character codes into classes, by binary search in range tables or through the class
 * library's own character tests.
 */
#include "Scripts/RichText/Layout/TextCharacterClasses.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"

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
    // The ranges must be ascending and must not overlap. This finds the first range starting after
    // c, so only the one before it can hold c: with 10-20 and 30-40, code 25 lands on 10-20 and
    // fails its end.
    const CodeRange* r = std::upper_bound(std::begin(ranges), std::end(ranges), c, [](int32_t v, const CodeRange& e) { return v < e.first; });
    return r != std::begin(ranges) && c <= (r - 1)->last;
}
} // namespace

bool CharacterIsLetterOrDigit(int32_t c)
{
    // Below 0x80 only the Latin letters and the digits are.
    if (c >= 0 && c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return c >= 0 && c < 0x10000 && InRanges(kLetterOrDigitRanges, c);
}

bool CharacterIsPunctuation(int32_t c)
{
    return c >= 0 && c < 0x10000 && InRanges(kPunctuationRanges, c);
}

bool CharacterIsSeparator(int32_t c)
{
    return CharIsSeparator(c);
}

bool CharacterIsWhiteSpace(int32_t c)
{
    return CharIsWhiteSpace(c);
}
} // namespace Scrivo
