#pragma once
// The character classes the word records and decorations test, as the
// Unicode categories of the Basic Multilingual Plane: letters and decimal
// digits, punctuation (Pc, Pd, Ps, Pe, Pi, Pf, Po), and System.Char's
// separators and white space. A code outside the plane has none of them.
// Any thread.

#include <cstdint>

namespace Scrivo
{
bool CharacterIsLetterOrDigit(int32_t c);
bool CharacterIsPunctuation(int32_t c);
bool CharacterIsSeparator(int32_t c);
bool CharacterIsWhiteSpace(int32_t c);
} // namespace Scrivo
