#pragma once
// Colour texts of the rich-text colour tags and the colour of a black body.

#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of the named colours (ASCII
// case ignored). out is opaque white first, and stays so when this fails.
bool TryParseHtmlColor(const core::string& text, ColorRGBA32& out);

// Light colour for a colour temperature in kelvin (clamped to 1000..40000).
ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin);

extern const char* const kFormattingHTMLColorStrings[22];
extern const ColorRGBA32 kFormattingHTMLColorValues[22];
