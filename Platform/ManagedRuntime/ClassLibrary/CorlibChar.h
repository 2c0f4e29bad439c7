#pragma once

// System.Char's character classes and invariant simple case mappings: the
// Unicode categories of the Basic Multilingual Plane (Lu upper, Ll lower,
// Zs, Zl and Zp separators; white space adds U+0009-U+000D and U+0085).
// A code outside U+0000-U+FFFF is no char: it has no class and maps to
// itself. Stateless; any thread.

#include <cstdint>

// Beyond U+007F; CharIsWhiteSpace answers below it inline.
bool CharIsWhiteSpaceAboveAscii(int32_t c);
// Text is mostly ASCII: below 0x80 only the space and tab to carriage return are.
inline bool CharIsWhiteSpace(int32_t c)
{
    if (c >= 0 && c < 0x80)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return CharIsWhiteSpaceAboveAscii(c);
}
bool CharIsSeparator(int32_t c);
bool CharIsUpper(int32_t c);
bool CharIsLower(int32_t c);
int32_t CharToUpper(int32_t c);
int32_t CharToLower(int32_t c);
