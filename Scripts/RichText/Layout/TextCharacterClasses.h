#pragma once
// The character classes the word records and decorations test, as the
// Unicode categories of the Basic Multilingual Plane: letters and decimal
// digits, punctuation (Pc, Pd, Ps, Pe, Pi, Pf, Po), the space separators
// (Zs, Zl, Zp) and white space (the separators, U+0009-U+000D and U+0085).
// A code outside the plane has none of them. Any thread.

#include <cstdint>

namespace Scrivo
{
bool CharacterIsLetterOrDigit(int32_t c);
bool CharacterIsPunctuation(int32_t c);
bool CharacterIsSeparator(int32_t c);
bool CharacterIsWhiteSpace(int32_t c);
} // namespace Scrivo
