/*
 * Answers character class and case questions by binary search in sorted tables of runs, with
 * separators and white space tested directly, and leaves a code without a mapping unchanged.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"

#include <algorithm>
#include <iterator>

namespace
{
// Every stride-th code from first to last.
struct CharRun
{
    int32_t first, last, stride;
};

// Every stride-th code from first to last maps to itself + delta.
struct CaseRun
{
    int32_t first, last, stride, delta;
};

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCharTables.inc"

template<class Run, size_t N>
const Run* Find(const Run (&runs)[N], int32_t c)
{
    if (c < 0 || c > 0xFFFF)
        return nullptr;
    // Finds the first run starting after c, so the one before it is the only candidate; the runs
    // must be sorted by first and must not overlap.
    const Run* after = std::upper_bound(std::begin(runs), std::end(runs), c, [](int32_t code, const Run& r) { return code < r.first; });
    if (after == std::begin(runs))
        return nullptr;
    const Run* run = after - 1;
    // With first 10, last 20 and stride 2, code 14 matches but 15 falls between steps and 22 lies
    // past the end.
    return c <= run->last && (c - run->first) % run->stride == 0 ? run : nullptr;
}
} // namespace

bool CharIsSeparator(int32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool CharIsWhiteSpaceAboveAscii(int32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || CharIsSeparator(c);
}

bool CharIsUpper(int32_t c)
{
    return Find(kUpperLetters, c) != nullptr;
}

bool CharIsLower(int32_t c)
{
    return Find(kLowerLetters, c) != nullptr;
}

int32_t CharToUpper(int32_t c)
{
    const CaseRun* run = Find(kToUpper, c);
    return run != nullptr ? c + run->delta : c;
}

int32_t CharToLower(int32_t c)
{
    const CaseRun* run = Find(kToLower, c);
    return run != nullptr ? c + run->delta : c;
}
