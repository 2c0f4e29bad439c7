#pragma once

// Cultures (System.Globalization.CultureInfo, NumberFormatInfo, NumberStyles,
// System.IFormatProvider) and the parsers of System.Double and System.Boolean.
// The current culture is per thread and starts as the invariant culture.

#include <cstdint>
#include <string>

struct DravikObject;
struct DravikString;

// NumberStyles as the class library numbers them.
enum : int32_t
{
    kCorlibStyleLeadingWhite = 0x1,
    kCorlibStyleTrailingWhite = 0x2,
    kCorlibStyleLeadingSign = 0x4,
    kCorlibStyleTrailingSign = 0x8,
    kCorlibStyleParentheses = 0x10,
    kCorlibStyleDecimalPoint = 0x20,
    kCorlibStyleThousands = 0x40,
    kCorlibStyleExponent = 0x80,
    kCorlibStyleCurrencySymbol = 0x100,
    kCorlibStyleHexSpecifier = 0x200,
    kCorlibStyleFloat = 0xA7,
    kCorlibStyleFloatThousands = kCorlibStyleFloat | kCorlibStyleThousands,
};

// The separators and signs a culture reads and writes numbers with (UTF-8).
struct CorlibNumberFormat
{
    const char* cultureName;   // "" for the invariant culture
    const char* decimalSeparator;
    const char* groupSeparator;
    const char* negativeSign;
    const char* positiveSign;
    const char* nanSymbol;
    const char* positiveInfinity;
    const char* negativeInfinity;
};

// The format of a provider as the parsers use it: a CultureInfo, a
// NumberFormatInfo, any other provider through its GetFormat, null (or a
// provider that gives none) the current culture's. Managed threads only.
const CorlibNumberFormat& corlib_number_format(DravikObject* provider);
// The provider's decimal separator.
std::string corlib_number_separator(DravikObject* provider);
// The culture of that name (case does not matter); null when the class library has none.
const CorlibNumberFormat* corlib_culture_find(const std::string& name);

enum class CorlibParseResult
{
    Ok,
    Format,
    Overflow,
};
// A 64-bit float in the styles' form (hex refused by the caller); the nearest
// float to the written value; magnitudes beyond the largest float are Overflow.
CorlibParseResult corlib_parse_double(const std::u16string& text, int32_t styles, const CorlibNumberFormat& format, double* out);
// "True" or "False", any case, white space (and trailing NULs) around allowed.
bool corlib_parse_boolean(const std::u16string& text, bool* out);

// Method bodies of System.Double and System.Boolean (registered with the primitives).
double corlib_double_parse(DravikString* s);
double corlib_double_parse_provider(DravikString* s, DravikObject* provider);
double corlib_double_parse_styles(DravikString* s, int32_t styles);
double corlib_double_parse_styles_provider(DravikString* s, int32_t styles, DravikObject* provider);
bool corlib_double_try_parse(DravikString* s, double& result);
bool corlib_double_try_parse_styles_provider(DravikString* s, int32_t styles, DravikObject* provider, double& result);
bool corlib_boolean_parse(DravikString* value);
bool corlib_boolean_try_parse(DravikString* value, bool& result);

// Convert.ToDouble(value, provider): null is 0, a boxed number (an enumeration
// as its underlying value) its value, a boolean 1 or 0, a decimal its nearest
// double, a text Double.Parse's; anything else raises InvalidCastException.
// Managed code only (it raises).
double corlib_convert_to_double(DravikObject* value, DravikObject* provider);
