#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"

#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
[[noreturn]] void RaiseFormat(const char* message = "Input string was not in a correct format.")
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FormatException", message));
}

std::u16string Widen(const std::string& s)
{
    // Formatted numbers are ASCII apart from the currency sign.
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s.compare(i, 2, "\xc2\xa4") == 0)
        {
            out.push_back(0xa4);
            ++i;
        }
        else
            out.push_back(char16_t(static_cast<unsigned char>(s[i])));
    }
    return out;
}

std::string Narrow(const std::u16string& s)
{
    std::string out(s.size() * 4, '\0');
    out.resize(dravik_utf16_to_utf8(s.data(), s.size(), out.data()));
    return out;
}

std::string Group(const std::string& integer)
{
    std::string out;
    int n = int(integer.size());
    for (int i = 0; i < n; ++i)
    {
        if (i > 0 && (n - i) % 3 == 0)
            out.push_back(',');
        out.push_back(integer[size_t(i)]);
    }
    return out;
}

// Magnitude as decimal digits: value = 0.d1d2d3... x 10^exponent.
struct Digits
{
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

Digits ToDigits(double value, int significant)
{
    Digits d;
    d.negative = std::signbit(value) && value != 0;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*e", significant - 1, std::fabs(value));
    const char* e = std::strchr(buffer, 'e');
    for (const char* p = buffer; p < e; ++p)
        if (*p != '.')
            d.digits.push_back(*p);
    d.exponent = std::atoi(e + 1) + 1;
    if (std::fabs(value) == 0)
        d.exponent = 1;
    return d;
}

Digits FromInteger(int64_t value, bool isUnsigned)
{
    Digits d;
    uint64_t magnitude;
    if (isUnsigned)
        magnitude = uint64_t(value);
    else
    {
        d.negative = value < 0;
        magnitude = d.negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    }
    d.digits = std::to_string(magnitude);
    d.exponent = int(d.digits.size());
    return d;
}

// Integer and fraction parts rounded half away from zero at `decimals`.
void Fixed(const Digits& d, int decimals, std::string& integer, std::string& fraction)
{
    std::string digits = d.digits;
    int exponent = d.exponent;
    int keep = exponent + decimals;
    if (keep < 0)
    {
        digits = "0";
        exponent = 1;
        keep = 1 + decimals;
    }
    else if (keep < int(digits.size()))
    {
        bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up)
        {
            int i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9')
                digits[size_t(i--)] = '0';
            if (i >= 0)
                ++digits[size_t(i)];
            else
            {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
    }
    while (int(digits.size()) < exponent + decimals)
        digits.push_back('0');
    if (exponent > 0)
    {
        integer = digits.substr(0, size_t(exponent));
        fraction = digits.substr(size_t(exponent), size_t(decimals));
    }
    else
    {
        integer = "0";
        fraction = std::string(size_t(-exponent), '0') + digits;
        fraction.resize(size_t(decimals), '0');
    }
    size_t nonZero = integer.find_first_not_of('0');
    integer = nonZero == std::string::npos ? "0" : integer.substr(nonZero);
}

bool IsZero(const std::string& integer, const std::string& fraction)
{
    return integer.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
}

std::string FixedText(const Digits& d, int decimals, bool grouping)
{
    std::string integer, fraction;
    Fixed(d, decimals, integer, fraction);
    std::string out = (d.negative && !IsZero(integer, fraction)) ? "-" : "";
    out += grouping ? Group(integer) : integer;
    if (decimals > 0)
        out += "." + fraction;
    return out;
}

std::string Scientific(const Digits& d, int decimals, char letter)
{
    int exponent = d.exponent - 1;
    std::string integer, fraction;
    Digits shifted = d;
    shifted.exponent = 1;
    Fixed(shifted, decimals, integer, fraction);
    if (integer.size() > 1)   // rounding carried into a new digit
    {
        fraction = integer.substr(1) + fraction;
        fraction.resize(size_t(decimals));
        integer = integer.substr(0, 1);
        ++exponent;
    }
    if (d.digits.find_first_not_of('0') == std::string::npos)
        exponent = 0;
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%c%c%03d", letter, exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string out = d.negative ? "-" : "";
    out += integer;
    if (decimals > 0)
        out += "." + fraction;
    return out + buffer;
}

// Custom numeric patterns: an optional prefix and suffix around [#,0] digits
// with an optional "." fraction, and "%".
std::string Custom(Digits d, const std::string& pattern)
{
    std::string section = pattern.substr(0, pattern.find(';'));
    size_t first = section.find_first_of("0#.,");
    size_t last = section.find_last_of("0#.,");
    if (first == std::string::npos)
        return section;
    std::string prefix = section.substr(0, first);
    std::string suffix = section.substr(last + 1);
    std::string body = section.substr(first, last - first + 1);
    if (section.find('%') != std::string::npos)
        d.exponent += 2;
    size_t dot = body.find('.');
    std::string intPattern = body.substr(0, dot);
    std::string fracPattern = dot == std::string::npos ? "" : body.substr(dot + 1);
    int minInteger = int(std::count(intPattern.begin(), intPattern.end(), '0'));
    int minFraction = int(std::count(fracPattern.begin(), fracPattern.end(), '0'));
    int maxFraction = minFraction + int(std::count(fracPattern.begin(), fracPattern.end(), '#'));
    bool grouping = intPattern.find(',') != std::string::npos;
    std::string integer, fraction;
    Fixed(d, maxFraction, integer, fraction);
    while (int(fraction.size()) > minFraction && fraction.back() == '0')
        fraction.pop_back();
    if (integer == "0" && minInteger == 0)
        integer.clear();
    while (int(integer.size()) < minInteger)
        integer.insert(integer.begin(), '0');
    std::string out = (d.negative && !IsZero(integer, fraction)) ? "-" : "";
    out += prefix + (grouping ? Group(integer) : integer);
    if (!fraction.empty())
        out += "." + fraction;
    return out + suffix;
}

// Splits "F2" into the letter and precision; false for a custom pattern.
bool Standard(const std::string& format, char& letter, int& precision)
{
    if (format.empty())
    {
        letter = 'G';
        precision = -1;
        return true;
    }
    if (!std::isalpha(static_cast<unsigned char>(format[0])))
        return false;
    for (size_t i = 1; i < format.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(format[i])))
            return false;
    if (format.size() > 3)
        return false;
    letter = format[0];
    precision = format.size() > 1 ? std::atoi(format.c_str() + 1) : -1;
    return true;
}

std::string General(double value, int precision)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
    std::string s = buffer;
    size_t e = s.find('e');
    if (e != std::string::npos)
    {
        std::string exponent = s.substr(e + 2);
        while (exponent.size() > 2 && exponent[0] == '0')
            exponent.erase(0, 1);
        s = s.substr(0, e) + "E" + s[e + 1] + exponent;
    }
    return s;
}

DravikMethod* FindToStringWithFormat(DravikClass* k)
{
    for (DravikClass* c = k; c; c = dravik_class_get_parent(c))
        for (DravikMethod* m : dravik_class_get_methods(c))
            if (m->name == "ToString" && m->params.size() == 1 && m->params[0]->klass == DravikCorlib().string &&
                !(m->flags & kDravikMethodStatic))
                return m;
    return nullptr;
}

std::u16string ToStringOf(DravikObject* value)
{
    static DravikMethod* toString = dravik_class_get_method_from_name(DravikCorlib().object, "ToString", 0);
    DravikObject* s = dravik_runtime_invoke_virtual(toString, value, nullptr, nullptr);
    if (!s)
        return std::u16string();
    auto* str = reinterpret_cast<DravikString*>(s);
    return std::u16string(str->chars, size_t(str->length));
}

// The standard formats that integers and floating values share: fixed,
// number, exponent, percent and currency.
std::string FormatDecimalStandard(Digits d, char letter, int precision)
{
    switch (letter)
    {
    case 'F':
    case 'f':
        return FixedText(d, precision < 0 ? 2 : precision, false);
    case 'N':
    case 'n':
        return FixedText(d, precision < 0 ? 2 : precision, true);
    case 'E':
    case 'e':
        return Scientific(d, precision < 0 ? 6 : precision, letter);
    case 'P':
    case 'p':
        d.exponent += 2;
        return FixedText(d, precision < 0 ? 2 : precision, true) + " %";
    case 'C':
    case 'c':
    {
        const bool negative = d.negative;
        d.negative = false;
        std::string text = FixedText(d, precision < 0 ? 2 : precision, true);
        return negative ? "-\xc2\xa4" + text : "\xc2\xa4" + text;
    }
    default:
        RaiseFormat("Format specifier was invalid.");
    }
}
} // namespace

std::string corlib_format_integer(int64_t value, bool isUnsigned, int32_t bits, const std::string& format)
{
    char letter;
    int precision;
    Digits d = FromInteger(value, isUnsigned);
    if (!Standard(format, letter, precision))
        return Custom(d, format);
    switch (letter)
    {
    case 'G':
    case 'g':
    case 'D':
    case 'd':
    {
        std::string digits = d.digits;
        if (letter == 'D' || letter == 'd')
            while (int(digits.size()) < precision)
                digits.insert(digits.begin(), '0');
        return (d.negative ? "-" : "") + digits;
    }
    case 'X':
    case 'x':
    {
        uint64_t bitsValue = uint64_t(value);
        if (bits < 64)
            bitsValue &= (uint64_t(1) << bits) - 1;
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), letter == 'X' ? "%llX" : "%llx", static_cast<unsigned long long>(bitsValue));
        std::string hex = buffer;
        while (int(hex.size()) < precision)
            hex.insert(hex.begin(), '0');
        return hex;
    }
    default:
        return FormatDecimalStandard(d, letter, precision);
    }
}

std::string corlib_format_floating(double value, bool isSingle, const std::string& format)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    int significant = isSingle ? 7 : 15;
    char letter;
    int precision;
    // The value is first taken at its type's precision, then formatted.
    Digits d = ToDigits(value, significant);
    if (!Standard(format, letter, precision))
        return Custom(d, format);
    switch (letter)
    {
    case 'G':
    case 'g':
        return General(value, precision <= 0 ? significant : precision);
    case 'R':
    case 'r':
    {
        std::string shortest = General(value, significant);
        double back = isSingle ? double(std::strtof(shortest.c_str(), nullptr)) : std::strtod(shortest.c_str(), nullptr);
        if (back == value)
            return shortest;
        return General(value, isSingle ? 9 : 17);
    }
    default:
        return FormatDecimalStandard(d, letter, precision);
    }
}

std::u16string corlib_format_value(DravikObject* value, const std::u16string& format)
{
    if (!value)
        return std::u16string();
    DravikClass* k = value->klass;
    const void* data = dravik_object_unbox(value);
    std::string f = Narrow(format);
    bool isEnum = dravik_class_is_enum(k);
    DravikTypeCode code = isEnum ? dravik_type_get_type(dravik_class_enum_basetype(k)) : k->byvalType.code;
    if (isEnum && !(f == "D" || f == "d" || f == "X" || f == "x"))
        return ToStringOf(value);
    switch (code)
    {
    case kDravikTypeI1: return Widen(corlib_format_integer(*static_cast<const int8_t*>(data), false, 8, f));
    case kDravikTypeU1: return Widen(corlib_format_integer(*static_cast<const uint8_t*>(data), true, 8, f));
    case kDravikTypeI2: return Widen(corlib_format_integer(*static_cast<const int16_t*>(data), false, 16, f));
    case kDravikTypeU2: return Widen(corlib_format_integer(*static_cast<const uint16_t*>(data), true, 16, f));
    case kDravikTypeI4: return Widen(corlib_format_integer(*static_cast<const int32_t*>(data), false, 32, f));
    case kDravikTypeU4: return Widen(corlib_format_integer(*static_cast<const uint32_t*>(data), true, 32, f));
    case kDravikTypeI8: return Widen(corlib_format_integer(*static_cast<const int64_t*>(data), false, 64, f));
    case kDravikTypeU8:
        return Widen(corlib_format_integer(int64_t(*static_cast<const uint64_t*>(data)), true, 64, f));
    case kDravikTypeR4: return Widen(corlib_format_floating(*static_cast<const float*>(data), true, f));
    case kDravikTypeR8: return Widen(corlib_format_floating(*static_cast<const double*>(data), false, f));
    default: break;
    }
    if (!format.empty())
        if (DravikMethod* m = FindToStringWithFormat(k))
        {
            void* target = DravikReady(m->klass)->valueType ? dravik_object_unbox(value) : value;
            void* args[] = {dravik_string_new_utf16(format.data(), format.size())};
            auto* s = reinterpret_cast<DravikString*>(dravik_runtime_invoke(m, target, args, nullptr));
            return s ? std::u16string(s->chars, size_t(s->length)) : std::u16string();
        }
    return ToStringOf(value);
}

DravikString* dravik_string_format(DravikString* format, DravikObject* const* args, int32_t count)
{
    if (!format)
        dravik_raise_exception(dravik_get_exception_argument_null("format"));
    const char16_t* f = format->chars;
    size_t n = size_t(format->length);
    std::u16string out;
    for (size_t i = 0; i < n;)
    {
        char16_t c = f[i];
        if (c == u'}')
        {
            if (i + 1 < n && f[i + 1] == u'}')
            {
                out.push_back(u'}');
                i += 2;
                continue;
            }
            RaiseFormat();
        }
        if (c != u'{')
        {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < n && f[i + 1] == u'{')
        {
            out.push_back(u'{');
            i += 2;
            continue;
        }
        ++i;
        // Index.
        size_t start = i;
        int64_t index = 0;
        while (i < n && f[i] >= u'0' && f[i] <= u'9')
            index = index * 10 + (f[i++] - u'0');
        if (i == start || index > 1000000)
            RaiseFormat();
        while (i < n && f[i] == u' ')
            ++i;
        // Alignment.
        int64_t alignment = 0;
        if (i < n && f[i] == u',')
        {
            ++i;
            while (i < n && f[i] == u' ')
                ++i;
            bool left = i < n && f[i] == u'-';
            if (left)
                ++i;
            size_t digits = i;
            while (i < n && f[i] >= u'0' && f[i] <= u'9')
                alignment = alignment * 10 + (f[i++] - u'0');
            if (i == digits || alignment > 1000000)
                RaiseFormat();
            if (left)
                alignment = -alignment;
            while (i < n && f[i] == u' ')
                ++i;
        }
        // Format string.
        std::u16string itemFormat;
        if (i < n && f[i] == u':')
        {
            ++i;
            while (i < n && f[i] != u'}')
            {
                if (f[i] == u'{')
                    RaiseFormat();
                itemFormat.push_back(f[i++]);
            }
        }
        if (i >= n || f[i] != u'}')
            RaiseFormat();
        ++i;
        if (index >= count)
            RaiseFormat("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        std::u16string text = corlib_format_value(args[index], itemFormat);
        size_t width = size_t(alignment < 0 ? -alignment : alignment);
        if (text.size() < width && alignment > 0)
            out.append(width - text.size(), u' ');
        out += text;
        if (text.size() < width && alignment < 0)
            out.append(width - text.size(), u' ');
    }
    return dravik_string_new_utf16(out.data(), out.size());
}
