#pragma once
// Markup value reading: hexadecimal colours, decimal numbers and
// comma-separated lists out of the scanned tag characters. Nothing here fails
// loudly: a bad digit reads as 15, a missing number as kMarkupNoNumber.
// Stateless; main thread like the rest of the rich-text engine.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/RichText/Core/TextUtilities.h"

#include <cstdint>
#include <string_view>

namespace Scrivo
{
using VorlaEngineScripts::Color32Script;

// The number a tag rejects on.
constexpr float kMarkupNoNumber = -9999.0f;
constexpr Color32Script kMarkupWhite32{255, 255, 255, 255};

// A colour by the count of tag characters: 4, 5, 7, 9 read #RGB, #RGBA,
// #RRGGBB, #RRGGBBAA at index 0; 10, 11, 13, 15 the same at index 6. Any
// other count (or characters missing from the view) gives white.
Color32Script HexCharsToColor(std::u16string_view hexChars, int32_t tagCount);
// #RRGGBB (length 7) or #RRGGBBAA (length 9) from startIndex; else white.
Color32Script HexCharsToColor(std::u16string_view hexChars, int32_t startIndex, int32_t length);

// The decimal number in chars[startIndex, startIndex + length): a leading
// sign, digits, '.' restarting the fraction, ',' ending it; other characters
// are skipped. startIndex 0 (an attribute never given a value) gives
// kMarkupNoNumber. lastIndex is the index where reading stopped. The range is
// cut to the view.
float ConvertToFloat(std::u16string_view chars, int32_t startIndex, int32_t length, int32_t& lastIndex);
float ConvertToFloat(std::u16string_view chars, int32_t startIndex, int32_t length);

// Reads comma-separated numbers into parameters, at most capacity of them;
// returns the count stored.
int32_t GetAttributeParameters(std::u16string_view chars, int32_t startIndex, int32_t length, float* parameters, int32_t capacity);

} // namespace Scrivo
