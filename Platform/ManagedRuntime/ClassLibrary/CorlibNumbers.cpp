// Cultures and the number and boolean parsers. The parser checks the text
// against the styles and the culture's symbols, writes the number it read in
// one plain form and lets std::from_chars round it (correctly, whatever the
// process locale).

#include "Platform/ManagedRuntime/ClassLibrary/CorlibNumbers.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibEncoding.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <strings.h>

namespace
{
// The cultures the class library knows; the invariant culture first.
const CorlibNumberFormat kCultures[] = {
    {"", ".", ",", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"en-US", ".", ",", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"en-GB", ".", ",", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"de-DE", ",", ".", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"es-ES", ",", ".", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"fr-FR", ",", "\xC2\xA0", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"it-IT", ",", ".", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"nl-NL", ",", ".", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"ru-RU", ",", "\xC2\xA0", "-", "+", "NaN", "Infinity", "-Infinity"},
    {"ja-JP", ".", ",", "-", "+", "NaN", "Infinity", "-Infinity"},
};
// Also sizes the cache in CultureStatics, so a new row gets its slot by itself. Row 0 has to stay
// the invariant culture: CultureInvariant, FormatInvariant and the initial current culture refer
// to it by number.
constexpr int kCultureCount = int(sizeof(kCultures) / sizeof(kCultures[0]));

// Row of the calling thread's culture. Each thread starts with the invariant one, and
// CultureSetCurrent changes it for its own thread alone.
thread_local int t_currentCulture = 0;

// Works by pointer distance, so the argument must be an element of kCultures itself; a copy would
// give a meaningless number.
int IndexOf(const CorlibNumberFormat& format)
{
    return int(&format - kCultures);
}

// The table is UTF-8 and managed text is UTF-16. The fr-FR group separator, two bytes in the
// table, becomes a single character here and can be compared directly.
std::u16string Wide(const char* utf8)
{
    return corlib_encoding_utf8_chars(reinterpret_cast<const uint8_t*>(utf8), std::strlen(utf8));
}

// Space and the range from tab to carriage return. The no-break space is not included, so it is
// not trimmed from the ends of a number.
bool IsWhite(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

// Moves pos past the symbol only on success, so callers can try one symbol after another from the
// same place. pos may equal the text's length but not exceed it, or compare throws.
bool Match(const std::u16string& text, size_t& pos, const std::u16string& symbol)
{
    // An empty symbol must not match: it would consume nothing, and the digit loop of the parser
    // would go round forever on it.
    if (symbol.empty() || text.compare(pos, symbol.size(), symbol) != 0)
        return false;
    pos += symbol.size();
    return true;
}

// ASCII digits only, which is what makes the parser's narrowing to char exact.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

// Ignores case, so "EN-us" finds en-US. The result points into the static table: it needs no
// freeing, and IndexOf can turn it back into a row.
const CorlibNumberFormat* corlib_culture_find(const std::string& name)
{
    for (const CorlibNumberFormat& culture : kCultures)
    {
        const char* known = culture.cultureName;
        // The lengths are compared first because strncasecmp looks at the given name's length
        // only; without that, "en" would match en-US.
        if (std::strlen(known) == name.size() && strncasecmp(known, name.c_str(), name.size()) == 0)
            return &culture;
    }
    return nullptr;
}

// Trims, tries the special symbols, then reads sign, digits, exponent and closing sign in that
// order, and demands that nothing is left. *out is written only when the result is Ok.
CorlibParseResult corlib_parse_double(const std::u16string& text, int32_t styles, const CorlibNumberFormat& format, double* out)
{
    // Trailing NULs are ignored, as the class library's parsers do.
    size_t end = text.size();
    // Runs before white space is trimmed, so in "1 " followed by a NUL both go. A NUL that has
    // white space after it stays in the body and makes the text invalid.
    while (end > 0 && text[end - 1] == 0)
        --end;
    size_t begin = 0;
    if (styles & kCorlibStyleLeadingWhite)
        while (begin < end && IsWhite(text[begin]))
            ++begin;
    if (styles & kCorlibStyleTrailingWhite)
        while (end > begin && IsWhite(text[end - 1]))
            --end;
    const std::u16string body = text.substr(begin, end - begin);

    const std::u16string negative = Wide(format.negativeSign), positive = Wide(format.positiveSign);
    // The special symbols must make up the whole trimmed body, in exact case. The styles have no
    // say here beyond the trimming above.
    if (body == Wide(format.nanSymbol))
    {
        *out = std::numeric_limits<double>::quiet_NaN();
        return CorlibParseResult::Ok;
    }
    // The sign is optional, so "Infinity" and "+Infinity" are the same value.
    if (body == Wide(format.positiveInfinity) || body == positive + Wide(format.positiveInfinity))
    {
        *out = std::numeric_limits<double>::infinity();
        return CorlibParseResult::Ok;
    }
    if (body == Wide(format.negativeInfinity) || body == negative + Wide(format.positiveInfinity))
    {
        *out = -std::numeric_limits<double>::infinity();
        return CorlibParseResult::Ok;
    }

    size_t pos = 0;
    bool minus = false, signed_ = false, parenthesis = false;
    // An opening parenthesis stands for the minus: "(5)" is -5. Since it takes the place of the
    // sign, no leading sign is read after it, and "(-5)" fails for want of a digit.
    if ((styles & kCorlibStyleParentheses) && pos < body.size() && body[pos] == u'(')
        parenthesis = true, signed_ = true, minus = true, ++pos;
    else if (styles & kCorlibStyleLeadingSign)
    {
        if (Match(body, pos, negative))
            minus = true, signed_ = true;
        else if (Match(body, pos, positive))
            signed_ = true;
    }

    const std::u16string decimalSeparator = Wide(format.decimalSeparator), group = Wide(format.groupSeparator);
    // A no-break space groups digits; a plain space stands in for it.
    const bool spaceGroups = group == u"\u00A0";
    // All digits without separators; pointAt counts those before the decimal point, or is -1
    // without one. In en-US "1,234.50" gives "123450" and 4.
    std::string digits;
    int pointAt = -1;
    // Once the point is seen, neither a second point nor a group separator is taken. Groups need a
    // digit before them, but their width is not checked, so "1,2,3" reads as 123. The ++pos inside
    // the condition consumes the plain space and is true whenever it is reached.
    while (pos < body.size())
    {
        const char16_t c = body[pos];
        if (IsDigit(c))
        {
            digits += char(c);
            ++pos;
        }
        else if (pointAt < 0 && (styles & kCorlibStyleDecimalPoint) && Match(body, pos, decimalSeparator))
            pointAt = int(digits.size());
        else if (pointAt < 0 && (styles & kCorlibStyleThousands) && !digits.empty() &&
                 (Match(body, pos, group) || (spaceGroups && c == u' ' && ++pos)))
            continue;
        else
            break;
    }
    // At least one digit is needed on either side of the point: ".5" passes and "." does not.
    if (digits.empty())
        return CorlibParseResult::Format;

    std::string exponent;
    bool exponentMinus = false;
    if ((styles & kCorlibStyleExponent) && pos < body.size() && (body[pos] == u'e' || body[pos] == u'E'))
    {
        // A trial position. pos follows only when a digit comes after the "e" and its sign; for
        // "1e+" it stays on the "e", and the text is refused as having something left over.
        size_t at = pos + 1;
        // Plain '-' and '+' are accepted besides the culture's own signs. Each test moves the
        // position only if it succeeds.
        if (Match(body, at, negative) || (at < body.size() && body[at] == u'-' && ++at))
            exponentMinus = true;
        else if (!Match(body, at, positive) && at < body.size() && body[at] == u'+')
            ++at;
        if (at < body.size() && IsDigit(body[at]))
        {
            while (at < body.size() && IsDigit(body[at]))
                exponent += char(body[at++]);
            pos = at;
        }
    }
    // Skipped after a leading sign or parenthesis, so "-5-" keeps its last sign and is refused. A
    // trailing plus is consumed and changes nothing.
    if (!signed_ && (styles & kCorlibStyleTrailingSign))
    {
        if (Match(body, pos, negative))
            minus = true;
        else
            Match(body, pos, positive);
    }
    // The increment in the test steps over the closing parenthesis, which the check for leftovers
    // below relies on.
    if (parenthesis && !(pos < body.size() && body[pos++] == u')'))
        return CorlibParseResult::Format;
    // Whatever was not consumed makes the text invalid, such as a second point or a separator the
    // styles do not allow.
    if (pos != body.size())
        return CorlibParseResult::Format;

    // One plain form: digits, point, exponent; a huge exponent only needs to stay huge.
    size_t firstNonZero = exponent.find_first_not_of('0');
    // Drops leading zeros, so that the length test below measures the real size: "0005" becomes
    // "5". A missing exponent and one made of zeros both become "0".
    exponent = firstNonZero == std::string::npos ? "0" : exponent.substr(firstNonZero);
    // Seven or more digits are cut to a value far outside a double's range, which also keeps
    // std::stol below from overflowing.
    if (exponent.size() > 6)
        exponent = "999999";
    std::string plain = digits.substr(0, pointAt < 0 ? digits.size() : size_t(pointAt));
    if (pointAt >= 0)
        plain += "." + digits.substr(size_t(pointAt));
    // With the styles allowing it, de-DE "-1.234,5e03" arrives here as digits "12345", point at 4
    // and exponent "3", and becomes "-1234.5e3".
    plain = (minus ? "-" : "") + plain + "e" + (exponentMinus ? "-" : "") + exponent;
    double value = 0;
    const std::from_chars_result read = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars reports the same error for too large and too small and leaves value untouched, so
    // the direction has to be worked out from the text.
    if (read.ec == std::errc::result_out_of_range)
    {
        // Out of range both ways: tell the tiny from the huge by the digits' magnitude.
        const size_t lead = digits.find_first_not_of('0');
        // Places before the point, counted from the first non-zero digit; negative when zeros
        // follow the point. "1e400" gives 1 and a magnitude of 401, an overflow. "0.001e-400"
        // gives 1 - 3 = -2 and a magnitude of -402, which is rounded to zero.
        const long integerDigits = (pointAt < 0 ? long(digits.size()) : long(pointAt)) - long(lead);
        const long magnitude = integerDigits + (exponentMinus ? -1 : 1) * std::stol(exponent);
        if (magnitude > 0)
            return CorlibParseResult::Overflow;
        // Too small is not an error; the sign survives as negative zero.
        value = minus ? -0.0 : 0.0;
    }
    else if (read.ec != std::errc() || std::isinf(value))
        return std::isinf(value) ? CorlibParseResult::Overflow : CorlibParseResult::Format;
    *out = value;
    return CorlibParseResult::Ok;
}

// Accepts exactly the two words in any ASCII case, with padding around them. *out is left alone
// when the text is neither.
bool corlib_parse_boolean(const std::u16string& text, bool* out)
{
    size_t begin = 0, end = text.size();
    // NULs and white space may be mixed at the end, since one loop removes both. At the front only
    // white space is dropped.
    while (end > begin && (text[end - 1] == 0 || IsWhite(text[end - 1])))
        --end;
    while (begin < end && IsWhite(text[begin]))
        ++begin;
    std::string word;
    for (size_t i = begin; i < end; ++i)
    {
        const char16_t c = text[i];
        // Lowers A to Z by adding 32. Characters beyond ASCII become '?', which neither word
        // contains, so they cannot pass by being cut down to a byte.
        word += c < 0x80 ? char(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?';
    }
    if (word == "true" || word == "false")
    {
        *out = word == "true";
        return true;
    }
    return false;
}

namespace
{
// Callers compare its result with an object's class by pointer, which is a test for that exact
// class and excludes derived ones.
DravikClass* GlobalizationClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System.Globalization", name);
}

// Both objects name their culture by its position in the table.
struct CultureObject
{
    DravikObject header;
    DravikString* name;
    // Null until NumberFormatAt fills it, which it does on the cached culture of a row. A culture
    // made by the constructor keeps null here and gets the cached culture's format through its
    // index.
    DravikObject* numberFormat;
    // Used to index kCultures without a range check, so it has to come from CultureIndexOf or a
    // row number already known to be valid.
    int32_t index;
};
static_assert(offsetof(CultureObject, name) == 16);

struct NumberFormatObject
{
    DravikObject header;
    int32_t index;
};
static_assert(offsetof(NumberFormatObject, index) == 16);

// One CultureInfo per known culture, made on first use.
struct CultureStatics
{
    // Lives in the static data of CultureInfo. A null slot means that culture has not been made
    // yet.
    DravikObject* cultures[kCultureCount];
};

// The cast holds because the class table below registers CultureInfo with a static size of
// sizeof(CultureStatics).
CultureStatics* Statics()
{
    return static_cast<CultureStatics*>(dravik_class_get_static_data(GlobalizationClass("CultureInfo")));
}

// Any managed thread may be first to ask for a culture.
std::mutex& CultureLock()
{
    // Allocated once and not destroyed, so threads that still run while the process exits can lock
    // it. The language makes the first initialisation of a local static thread-safe.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// Returns the same object each time for a row. The test and the store happen under one lock, so
// two threads asking at once cannot make two objects.
DravikObject* CultureAt(int index)
{
    CultureStatics* statics = Statics();
    std::lock_guard<std::mutex> lock(CultureLock());
    if (statics->cultures[index] == nullptr)
    {
        auto* culture = reinterpret_cast<CultureObject*>(dravik_object_new(GlobalizationClass("CultureInfo")));
        culture->name = dravik_string_new(kCultures[index].cultureName);
        culture->index = index;
        statics->cultures[index] = &culture->header;
    }
    return statics->cultures[index];
}

DravikObject* NumberFormatAt(int index)
{
    // Must come before the lock is taken: CultureAt locks the same mutex, which is not recursive,
    // and would deadlock inside it.
    auto* culture = reinterpret_cast<CultureObject*>(CultureAt(index));
    std::lock_guard<std::mutex> lock(CultureLock());
    if (culture->numberFormat == nullptr)
    {
        auto* format = reinterpret_cast<NumberFormatObject*>(dravik_object_new(GlobalizationClass("NumberFormatInfo")));
        format->index = index;
        culture->numberFormat = &format->header;
    }
    return culture->numberFormat;
}

// Turns a provider into a table row: null means the thread's culture, the two built-in classes
// carry their row, and other objects are asked through IFormatProvider. The result is always a row
// of kCultures.
int FormatIndex(DravikObject* provider)
{
    if (provider == nullptr)
        return t_currentCulture;
    DravikClass* klass = dravik_object_get_class(provider);
    // A class derived from CultureInfo fails this exact test and is asked through GetFormat below.
    if (klass == GlobalizationClass("CultureInfo"))
        return reinterpret_cast<CultureObject*>(provider)->index;
    if (klass == GlobalizationClass("NumberFormatInfo"))
        return reinterpret_cast<NumberFormatObject*>(provider)->index;
    DravikMethod* getFormat = dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "IFormatProvider"), "GetFormat", 1);
    // Asks for NumberFormatInfo, the type for which CultureGetFormat and FormatGetFormat give an
    // answer.
    void* args[] = {dravik_class_get_type_object(GlobalizationClass("NumberFormatInfo"))};
    DravikObject* exception = nullptr;
    DravikObject* given = dravik_runtime_invoke_virtual(getFormat, provider, args, &exception);
    // What the provider throws goes on to the caller unwrapped.
    if (exception != nullptr)
        dravik_raise_exception(exception);
    // Null or an object of another class does not count as an answer; the thread's culture is used
    // then. NumberFormatInfo is sealed, so the exact test misses no subclass.
    if (given != nullptr && dravik_object_get_class(given) == GlobalizationClass("NumberFormatInfo"))
        return reinterpret_cast<NumberFormatObject*>(given)->index;
    return t_currentCulture;
}
} // namespace

// The reference points into the static table, so it stays valid after the provider is gone.
const CorlibNumberFormat& corlib_number_format(DravikObject* provider)
{
    return kCultures[FormatIndex(provider)];
}

std::string corlib_number_separator(DravikObject* provider)
{
    return corlib_number_format(provider).decimalSeparator;
}

namespace
{
// Copies by the stored length, not up to a NUL, so embedded NULs reach the parsers, which have
// their own rule for them.
std::u16string TextOf(DravikString* s)
{
    return std::u16string(dravik_string_chars(s), size_t(s->length));
}

// A bad style is a mistake of the caller, not of the text, so it raises in the TryParse methods
// too.
void CheckStyles(int32_t styles)
{
    // Any bit above the lowest ten is refused: 0x400 raises, and so does every negative value.
    if (styles & ~0x3FF)
        dravik_raise_exception(dravik_get_exception_argument("style", "An undefined NumberStyles value is being used."));
    if (styles & kCorlibStyleHexSpecifier)
        dravik_raise_exception(dravik_get_exception_argument("style", "The number style AllowHexSpecifier is not supported on floating point data types."));
}

// Turns the parser's result into a value or an exception. Null text is reported before a bad
// style, and both before the provider is asked for its format.
double Parse(DravikString* s, int32_t styles, DravikObject* provider)
{
    if (s == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("s"));
    CheckStyles(styles);
    double value = 0;
    switch (corlib_parse_double(TextOf(s), styles, corlib_number_format(provider), &value))
    {
    case CorlibParseResult::Ok:
        return value;
    case CorlibParseResult::Overflow:
        // Raising does not return, so control does not run on into the next case.
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException", "Value was either too large or too small for a Double."));
    case CorlibParseResult::Format:
        break;
    }
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FormatException", "Input string was not in a correct format."));
}
} // namespace

double corlib_double_parse(DravikString* s)
{
    // Without a provider the number is read by the calling thread's current culture, so the same
    // text can give different values on different threads.
    return Parse(s, kCorlibStyleFloatThousands, nullptr);
}
double corlib_double_parse_provider(DravikString* s, DravikObject* provider)
{
    return Parse(s, kCorlibStyleFloatThousands, provider);
}
double corlib_double_parse_styles(DravikString* s, int32_t styles)
{
    return Parse(s, styles, nullptr);
}
double corlib_double_parse_styles_provider(DravikString* s, int32_t styles, DravikObject* provider)
{
    return Parse(s, styles, provider);
}
bool corlib_double_try_parse_styles_provider(DravikString* s, int32_t styles, DravikObject* provider, double& result)
{
    CheckStyles(styles);
    // Cleared before parsing, so null, malformed and overflowing text all leave 0 behind along
    // with false.
    result = 0;
    double value = 0;
    // Null text ends the test early, and the provider is then not called. If it is called, an
    // exception from its GetFormat still leaves this method.
    if (s == nullptr || corlib_parse_double(TextOf(s), styles, corlib_number_format(provider), &value) != CorlibParseResult::Ok)
        return false;
    result = value;
    return true;
}
bool corlib_double_try_parse(DravikString* s, double& result)
{
    return corlib_double_try_parse_styles_provider(s, kCorlibStyleFloatThousands, nullptr, result);
}

// Raises where corlib_boolean_try_parse returns false: one exception for null, another for text
// that is not a Boolean.
bool corlib_boolean_parse(DravikString* value)
{
    if (value == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("value"));
    bool result = false;
    if (!corlib_parse_boolean(TextOf(value), &result))
        dravik_raise_exception(dravik_exception_from_name_msg(
            dravik_get_corlib(), "System", "FormatException", ("String '" + dravik_string_to_utf8(value) + "' was not recognized as a valid Boolean.").c_str()));
    return result;
}
bool corlib_boolean_try_parse(DravikString* value, bool& result)
{
    result = false;
    return value != nullptr && corlib_parse_boolean(TextOf(value), &result);
}

namespace
{
[[noreturn]] void RaiseCultureNotFound(DravikString* name)
{
    DravikObject* e = dravik_exception_from_name_msg(
        dravik_get_corlib(), "System.Globalization", "CultureNotFoundException",
        ("Culture is not supported. " + dravik_string_to_utf8(name) + " is an invalid culture identifier.").c_str());
    // The cast is valid because the class table registers CultureNotFoundException with the size
    // of CorlibArgumentException.
    reinterpret_cast<CorlibArgumentException*>(e)->paramName = dravik_string_new("name");
    dravik_raise_exception(e);
}

// Either returns a valid row or raises, which is what lets the rest of the code index kCultures
// without checking.
int CultureIndexOf(DravikString* name)
{
    if (name == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("name"));
    const CorlibNumberFormat* culture = corlib_culture_find(dravik_string_to_utf8(name));
    if (culture == nullptr)
        RaiseCultureNotFound(name);
    return IndexOf(*culture);
}

// The new object is not put in the cache: new CultureInfo("de-DE") and GetCultureInfo("de-DE") are
// two objects that CultureEquals treats as equal. The name is taken from the table, so "DE-de"
// becomes "de-DE".
void CultureCtor(CultureObject* self, DravikString* name)
{
    self->index = CultureIndexOf(name);
    self->name = dravik_string_new(kCultures[self->index].cultureName);
}
DravikObject* CultureGetCultureInfo(DravikString* name)
{
    return CultureAt(CultureIndexOf(name));
}
DravikObject* CultureInvariant()
{
    return CultureAt(0);
}
DravikObject* CultureCurrent()
{
    // Gives the cached object of the current row, which need not be the object last assigned.
    return CultureAt(t_currentCulture);
}
void CultureSetCurrent(DravikObject* culture)
{
    if (culture == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("value"));
    // Only the row is kept, not the object, and only for the calling thread.
    t_currentCulture = reinterpret_cast<CultureObject*>(culture)->index;
}
DravikString* CultureName(CultureObject* self)
{
    return self->name;
}
DravikObject* CultureNumberFormat(CultureObject* self)
{
    return NumberFormatAt(self->index);
}
DravikObject* CultureGetFormat(CultureObject* self, DravikObject* type)
{
    // Null for a missing type or any other than NumberFormatInfo, the sole format a culture offers
    // here.
    return type != nullptr && dravik_type_object_get_class(type) == GlobalizationClass("NumberFormatInfo") ? NumberFormatAt(self->index) : nullptr;
}
// Equality goes by row, not by identity, so a constructed culture equals the cached one.
// CultureHash returns the same row, which keeps equal cultures on equal hashes.
bool CultureEquals(CultureObject* self, DravikObject* other)
{
    return other != nullptr && dravik_object_get_class(other) == GlobalizationClass("CultureInfo") &&
           reinterpret_cast<CultureObject*>(other)->index == self->index;
}
int32_t CultureHash(CultureObject* self)
{
    return self->index;
}

DravikObject* FormatCurrent()
{
    return NumberFormatAt(t_currentCulture);
}
DravikObject* FormatInvariant()
{
    return NumberFormatAt(0);
}
DravikObject* FormatGetFormat(NumberFormatObject* self, DravikObject* type)
{
    // A number format is its own provider, so it can be passed wherever a culture can.
    return type != nullptr && dravik_type_object_get_class(type) == GlobalizationClass("NumberFormatInfo") ? &self->header : nullptr;
}
// One instance per symbol, chosen by a pointer to the table's member, so each getter in the method
// table has a function of its own without repeated code.
template <const char* CorlibNumberFormat::*Member>
DravikString* FormatSymbol(NumberFormatObject* self)
{
    return dravik_string_new(kCultures[self->index].*Member);
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kStatic = kPublic | kDravikMethodStatic;
constexpr uint32_t kGetter = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticGetter = kGetter | kDravikMethodStatic;
constexpr uint32_t kOverride = kPublic | kDravikMethodVirtual;
// Virtual so that it can fill the interface's slot, and final so that a derived class cannot
// override it.
constexpr uint32_t kImplementation = kPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;

// Abstract, hence the null in place of a function; FormatIndex reaches the implementing method by
// a virtual call on the provider.
const DravikMethodDefinition kFormatProviderMethods[] = {
    {"GetFormat", "System.Object", "System.Type", kPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodAbstract, nullptr},
};
const char* const kProviderInterfaces[] = {"System.IFormatProvider"};

const DravikFieldDefinition kCultureFields[] = {
    {"m_name", "System.String", offsetof(CultureObject, name), kDravikFieldPrivate},
    {"numInfo", "System.Globalization.NumberFormatInfo", offsetof(CultureObject, numberFormat), kDravikFieldPrivate},
    {"m_index", "System.Int32", offsetof(CultureObject, index), kDravikFieldPrivate},
};
// ToString shares CultureName with the Name property, so both return the same string object. The
// static methods use the thunk that passes no self.
const DravikMethodDefinition kCultureMethods[] = {
    {".ctor", "System.Void", "System.String", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&CultureCtor>},
    {"GetCultureInfo", "System.Globalization.CultureInfo", "System.String", kStatic, DravikThunkFor<&CultureGetCultureInfo>},
    {"get_InvariantCulture", "System.Globalization.CultureInfo", "", kStaticGetter, DravikThunkFor<&CultureInvariant>},
    {"get_CurrentCulture", "System.Globalization.CultureInfo", "", kStaticGetter, DravikThunkFor<&CultureCurrent>},
    {"set_CurrentCulture", "System.Void", "System.Globalization.CultureInfo", kStaticGetter, DravikThunkFor<&CultureSetCurrent>},
    {"get_Name", "System.String", "", kGetter, DravikInstanceThunkFor<&CultureName>},
    {"get_NumberFormat", "System.Globalization.NumberFormatInfo", "", kGetter, DravikInstanceThunkFor<&CultureNumberFormat>},
    {"GetFormat", "System.Object", "System.Type", kImplementation, DravikInstanceThunkFor<&CultureGetFormat>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&CultureName>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&CultureEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&CultureHash>},
};

const DravikFieldDefinition kNumberFormatFields[] = {
    {"m_index", "System.Int32", offsetof(NumberFormatObject, index), kDravikFieldPrivate},
};
const DravikMethodDefinition kNumberFormatMethods[] = {
    {"get_CurrentInfo", "System.Globalization.NumberFormatInfo", "", kStaticGetter, DravikThunkFor<&FormatCurrent>},
    {"get_InvariantInfo", "System.Globalization.NumberFormatInfo", "", kStaticGetter, DravikThunkFor<&FormatInvariant>},
    {"get_NumberDecimalSeparator", "System.String", "", kGetter, DravikInstanceThunkFor<&FormatSymbol<&CorlibNumberFormat::decimalSeparator>>},
    {"get_NumberGroupSeparator", "System.String", "", kGetter, DravikInstanceThunkFor<&FormatSymbol<&CorlibNumberFormat::groupSeparator>>},
    {"get_NegativeSign", "System.String", "", kGetter, DravikInstanceThunkFor<&FormatSymbol<&CorlibNumberFormat::negativeSign>>},
    {"get_PositiveSign", "System.String", "", kGetter, DravikInstanceThunkFor<&FormatSymbol<&CorlibNumberFormat::positiveSign>>},
    {"get_NaNSymbol", "System.String", "", kGetter, DravikInstanceThunkFor<&FormatSymbol<&CorlibNumberFormat::nanSymbol>>},
    {"get_PositiveInfinitySymbol", "System.String", "", kGetter, DravikInstanceThunkFor<&FormatSymbol<&CorlibNumberFormat::positiveInfinity>>},
    {"get_NegativeInfinitySymbol", "System.String", "", kGetter, DravikInstanceThunkFor<&FormatSymbol<&CorlibNumberFormat::negativeInfinity>>},
    {"GetFormat", "System.Object", "System.Type", kImplementation, DravikInstanceThunkFor<&FormatGetFormat>},
};

// A literal has no storage, so its offset is 0 and its value stands in the last column of the
// entry.
constexpr uint32_t kLiteral = kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral;
const DravikFieldDefinition kNumberStylesFields[] = {
    {"None", "System.Globalization.NumberStyles", 0, kLiteral, {}, 0},
    {"AllowLeadingWhite", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleLeadingWhite},
    {"AllowTrailingWhite", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleTrailingWhite},
    {"AllowLeadingSign", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleLeadingSign},
    {"AllowTrailingSign", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleTrailingSign},
    {"AllowParentheses", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleParentheses},
    {"AllowDecimalPoint", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleDecimalPoint},
    {"AllowThousands", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleThousands},
    {"AllowExponent", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleExponent},
    {"AllowCurrencySymbol", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleCurrencySymbol},
    {"AllowHexSpecifier", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleHexSpecifier},
    {"Integer", "System.Globalization.NumberStyles", 0, kLiteral, {}, 0x7},
    {"HexNumber", "System.Globalization.NumberStyles", 0, kLiteral, {}, 0x203},
    {"Number", "System.Globalization.NumberStyles", 0, kLiteral, {}, 0x6F},
    {"Float", "System.Globalization.NumberStyles", 0, kLiteral, {}, kCorlibStyleFloat},
    {"Currency", "System.Globalization.NumberStyles", 0, kLiteral, {}, 0x17F},
    {"Any", "System.Globalization.NumberStyles", 0, kLiteral, {}, 0x1FF},
};

constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSerializable;
// The native struct sizes here must match the casts above. CultureInfo also reserves static room
// for its cache, and both it and NumberFormatInfo list IFormatProvider so that either can be given
// as a provider.
const DravikClassDefinition kNumberClasses[] = {
    {"System", "IFormatProvider", nullptr, kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract, 0, {}, kFormatProviderMethods},
    {"System.Globalization", "CultureInfo", nullptr, kClass, sizeof(CultureObject), kCultureFields, kCultureMethods, {}, kProviderInterfaces,
     nullptr, sizeof(CultureStatics)},
    {"System.Globalization", "NumberFormatInfo", nullptr, kClass | kDravikClassSealed, sizeof(NumberFormatObject), kNumberFormatFields,
     kNumberFormatMethods, {}, kProviderInterfaces},
    {"System.Globalization", "NumberStyles", "System.Enum", kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable, 0,
     kNumberStylesFields},
    {"System.Globalization", "CultureNotFoundException", "System.ArgumentException", kClass, sizeof(CorlibArgumentException)},
};
} // namespace

// Has to run before a culture is first asked for, since GlobalizationClass looks the classes up by
// name.
void corlib_register_numbers(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kNumberClasses);
}
