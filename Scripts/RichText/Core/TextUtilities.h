#pragma once
// The string half of SCV_TextUtilities: the case mapping, the 32-bit name
// hashes every asset and style is keyed by, and hexadecimal conversions.
// Stateless; main thread like the rest of the rich-text engine.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstdint>
#include <string_view>

namespace Scrivo
{
char16_t ToLowerFast(char16_t c);
char16_t ToUpperFast(char16_t c);
// h = h * 33 ^ c from 0, wrapping.
int32_t GetSimpleHashCode(std::u16string_view s);
int32_t GetSimpleHashCode(const DravikString* s);
// The same from 5381 over the lower-case forms.
uint32_t GetSimpleHashCodeLowercase(std::u16string_view s);
uint32_t GetSimpleHashCodeLowercase(const DravikString* s);
// 0-9, A-F, a-f; anything else counts as 15.
int32_t HexToInt(char16_t c);
int32_t StringToInt(std::u16string_view s);
int32_t StringToInt(const DravikString* s);
// Float to int toward zero, defined for every float: NaN and values outside
// the int range give INT32_MIN, as the hardware's own truncation does.
// Inline: the output pass packs every glyph's coordinates through it.
inline int32_t TruncateToInt(float value)
{
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace Scrivo
