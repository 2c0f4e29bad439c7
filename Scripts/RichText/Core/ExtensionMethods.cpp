/*
 * Stateless helpers that compare colours, vectors and rotations, scale 8-bit colours through the 0
 * to 1 range, and turn an old alignment number into two bit flags.
 */
#include "Scripts/RichText/Core/ExtensionMethods.h"
#include "Scripts/RichText/Core/TextUtilities.h"

#include <algorithm>

namespace Scrivo
{
namespace ExtensionMethods
{
std::u16string ArrayToString(const char16_t* chars, size_t length)
{
    std::u16string out;
    // The length is tested first, so an array without a 0 is not read past its end.
    for (size_t i = 0; i < length && chars[i] != 0; ++i)
        out.push_back(chars[i]);
    return out;
}

bool Compare(Color32Script a, Color32Script b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool CompareRGB(Color32Script a, Color32Script b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool Compare(ColorScript a, ColorScript b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool CompareRGB(ColorScript a, ColorScript b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

namespace
{
uint8_t Product(uint8_t a, uint8_t b)
{
    // The cast drops the fraction: 128 by 128 gives 64.25 and so 64, while 255 by 255 stays 255.
    const float value = (static_cast<float>(a) / 255.0f) * (static_cast<float>(b) / 255.0f) * 255.0f;
    return static_cast<uint8_t>(value);
}

uint8_t Scaled(uint8_t c, float tint)
{
    // Clamped before the cast because tint may lie outside 0 to 1: 200 with tint 2 would be 400
    // and becomes 255.
    const float value = std::clamp(static_cast<float>(c) / 255.0f * tint * 255.0f, 0.0f, 255.0f);
    return static_cast<uint8_t>(value);
}

bool Same(float a, float b, int32_t accuracy)
{
    // Compares steps of 1 / accuracy, not a distance: at 100, 1.231 and 1.239 both give 123, but
    // 1.239 and 1.241 differ.
    return TruncateToInt(a * static_cast<float>(accuracy)) == TruncateToInt(b * static_cast<float>(accuracy));
}
} // namespace

Color32Script Multiply(Color32Script a, Color32Script b)
{
    return {Product(a.r, b.r), Product(a.g, b.g), Product(a.b, b.b), Product(a.a, b.a)};
}

Color32Script Tint(Color32Script a, Color32Script b)
{
    return Multiply(a, b);
}

Color32Script Tint(Color32Script c, float tint)
{
    return {Scaled(c.r, tint), Scaled(c.g, tint), Scaled(c.b, tint), Scaled(c.a, tint)};
}

bool Compare(Vector3Script a, Vector3Script b, int32_t accuracy)
{
    return Same(a.x, b.x, accuracy) && Same(a.y, b.y, accuracy) && Same(a.z, b.z, accuracy);
}

bool Compare(QuaternionScript a, QuaternionScript b, int32_t accuracy)
{
    return Same(a.x, b.x, accuracy) && Same(a.y, b.y, accuracy) && Same(a.z, b.z, accuracy) && Same(a.w, b.w, accuracy);
}
} // namespace ExtensionMethods

int32_t ConvertTextAlignmentEnumValues(int32_t oldValue)
{
    if (oldValue < 0 || oldValue > 23)
        return 257;
    // One flag from bit 8 up and one in bits 0 to 3: 6 gives 512 | 4 = 516.
    return (1 << (8 + oldValue / 4)) | (1 << (oldValue % 4));
}
} // namespace Scrivo
