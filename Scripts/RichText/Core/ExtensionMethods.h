#pragma once
// Colour, vector and array helpers of the rich-text engine, the colour
// gradient preset, and the conversion of the old text-alignment numbering.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/RichText/Core/FontAsset.h"

#include <string>

namespace Scrivo
{
using VorlaEngineScripts::Color32Script;
using VorlaEngineScripts::ColorScript;
using VorlaEngineScripts::QuaternionScript;
using VorlaEngineScripts::Vector3Script;

struct SCV_ColorGradient
{
    ColorScript topLeft{1, 1, 1, 1}, topRight{1, 1, 1, 1}, bottomLeft{1, 1, 1, 1}, bottomRight{1, 1, 1, 1};
    SCV_ColorGradient() = default;
    explicit SCV_ColorGradient(ColorScript c) : topLeft(c), topRight(c), bottomLeft(c), bottomRight(c) {}
    SCV_ColorGradient(ColorScript a, ColorScript b, ColorScript c, ColorScript d) : topLeft(a), topRight(b), bottomLeft(c), bottomRight(d) {}
};

namespace ExtensionMethods
{
// The chars up to the first 0 or the end.
std::u16string ArrayToString(const char16_t* chars, size_t length);
bool Compare(Color32Script a, Color32Script b);
bool CompareRGB(Color32Script a, Color32Script b);
bool Compare(ColorScript a, ColorScript b);
bool CompareRGB(ColorScript a, ColorScript b);
// Channel by channel, truncate(a / 255 * b / 255 * 255).
Color32Script Multiply(Color32Script a, Color32Script b);
Color32Script Tint(Color32Script a, Color32Script b);
Color32Script Tint(Color32Script c, float tint);
bool Compare(Vector3Script a, Vector3Script b, int32_t accuracy);
bool Compare(QuaternionScript a, QuaternionScript b, int32_t accuracy);
} // namespace ExtensionMethods

// Old alignment v in 0..23 becomes (1 << (8 + v / 4)) | (1 << (v % 4)); others 257.
int32_t ConvertTextAlignmentEnumValues(int32_t oldValue);
} // namespace Scrivo
