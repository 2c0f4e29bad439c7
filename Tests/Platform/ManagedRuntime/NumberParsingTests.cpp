// Double.Parse, Double.TryParse and Boolean.Parse through the runtime, as
// script code calls them, with the invariant culture, named cultures and the
// current one; the values are checked against Python's float().

#include "Tests/Platform/ManagedRuntime/ClassLibraryCalls.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDecimal.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace
{
DravikClass* DoubleClass()
{
    return CorlibClass("System", "Double");
}

// Looks the culture up by name through CultureInfo.GetCultureInfo, so the result can serve as the
// provider argument of Parse.
DravikObject* Culture(const char* name)
{
    DravikString* text = dravik_string_new(name);
    return CallOk(CorlibClass("System.Globalization", "CultureInfo"), nullptr, "GetCultureInfo", {"System.String"}, {text});
}

// "0x..." of the parsed double, or the exception's name.
std::string Parsed(const std::u16string& text, DravikObject* culture)
{
    // The length is passed explicitly, so a text with embedded null characters reaches the parser
    // whole.
    DravikString* s = dravik_string_new_utf16(text.data(), text.size());
    DravikObject* exception = nullptr;
    // Without a culture the overload that takes just a string is called, which leaves the choice
    // to the current culture.
    DravikObject* result = culture != nullptr
                               ? CallMethod(DoubleClass(), nullptr, "Parse", {"System.String", "System.IFormatProvider"}, {s, culture}, &exception)
                               : CallMethod(DoubleClass(), nullptr, "Parse", {"System.String"}, {s}, &exception);
    if (exception != nullptr)
        return ExceptionName(exception);
    char hex[64];
    // "%a" writes the exact binary value, so equal strings mean equal doubles down to the last
    // bit, and -0 stays distinct from 0.
    std::snprintf(hex, sizeof(hex), "%a", Unboxed<double>(result));
    return hex;
}

// Widens char by char without decoding, so it is right for ASCII texts alone.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Python's float of each argument as "%a" prints it.
std::vector<std::string> PythonHex(const std::vector<std::string>& texts)
{
    // The result has one line per text in the same order; callers match the lines by position.
    std::vector<std::string> quoted;
    for (const std::string& t : texts)
        quoted.push_back("\"" + t + "\"");
    // Python pads the hexadecimal fraction where "%a" does not: 0.5 comes as
    // "0x1.0000000000000p-1", loses its trailing zeros and the point, and ends as "0x1p-1". An
    // infinite result becomes "OverflowException", since that is what Parse raises for such a
    // magnitude.
    return PythonLines("import sys, math\n"
                       "def c(f):\n"
                       "    if math.isnan(f): return \"nan\"\n"
                       "    if math.isinf(f): return \"OverflowException\"\n"
                       "    h = f.hex()\n"
                       "    s = \"-\" if h.startswith(\"-\") else \"\"\n"
                       "    h = h.lstrip(\"-\")\n"
                       "    m, e = h[2:].split(\"p\")\n"
                       "    m = m.rstrip(\"0\").rstrip(\".\") if \".\" in m else m\n"
                       "    return s + (\"0x0p+0\" if f == 0 else \"0x\" + m + \"p\" + (e if e[0] in \"+-\" else \"+\" + e))\n"
                       "for a in sys.argv[1:]: print(c(float(a)))",
                       quoted);
}

using NumberParsingTests = DravikTest;
} // namespace

// The grammar of the class library's float style with thousands: white space,
// one sign, group separators in the integer part only, one decimal
// separator, an exponent; anything else is a format error, a magnitude past
// the largest double an overflow. Each accepted text is read as Python reads
// the same number written plainly; random long texts round as Python rounds.
TEST_F(NumberParsingTests, InvariantTextsParseToTheDoublePythonReads)
{
    struct Case
    {
        const char* text;
        const char* python;   // the same number for float(); null: a format error
    };
    // Group sizes are not checked, so "1,5" is 15. "1e-400" is too small for a double and gives 0
    // without an error, while "1e400" goes through Python's infinity to the expected overflow.
    // "2.2250738585072011e-308" lies just below the smallest normal double, where rounding is
    // delicate.
    const Case cases[] = {
        {"0.1", "0.1"},
        {"  -12.5e3 ", "-12.5e3"},
        {"+.5", "0.5"},
        {"5.", "5"},
        {"1,234,567.25", "1234567.25"},
        {"1,5", "15"},
        {"1E-5", "1e-5"},
        {"1e+308", "1e308"},
        {"2.2250738585072011e-308", "2.2250738585072011e-308"},
        {"1e-400", "0"},
        {"-0", "-0.0"},
        {"00012", "12"},
        {"\t7\n", "7"},
        {"1e400", "1e400"},
        {"-1e400", "-1e400"},
        {"", nullptr},
        {" ", nullptr},
        {".", nullptr},
        {"-", nullptr},
        {"1e", nullptr},
        {"e5", nullptr},
        {",5", nullptr},
        {"1.5,0", nullptr},
        {"1.2.3", nullptr},
        {"--1", nullptr},
        {"1-", nullptr},
        {"0x10", nullptr},
        {"1_000", nullptr},
        {"inf", nullptr},
        {"(1)", nullptr},
        {"1 2", nullptr},
    };
    std::vector<std::string> texts, pythonTexts;
    // Accepted texts go in first, the random ones after them. The checks below consume the results
    // with one running index and must keep this order.
    for (const Case& c : cases)
        if (c.python != nullptr)
            pythonTexts.push_back(c.python);
    // A fixed seed yields the same texts on each run, so a failure can be repeated.
    std::mt19937 random(31);
    std::vector<std::string> randomTexts;
    for (int i = 0; i < 200; ++i)
    {
        std::string t;
        // Between 1 and 40 digits, well past the 17 that identify a double, so the digits beyond
        // have to be rounded correctly.
        const int count = 1 + int(random() % 40);
        for (int k = 0; k < count; ++k)
            t += char('0' + random() % 10);
        // The position can be anything from 0 to the full length, so the point may also lead or
        // trail the digits.
        t.insert(random() % (t.size() + 1), ".");
        if (t == ".")
            t = "0";
        // The exponent runs from -350 to 349, which reaches past both ends of the double range and
        // exercises underflow and overflow too.
        t += "e" + std::to_string(int(random() % 700) - 350);
        randomTexts.push_back(t);
        pythonTexts.push_back(t);
    }
    const std::vector<std::string> expected = PythonHex(pythonTexts);
    // The results are indexed below without further checks, so a Python run with missing lines has
    // to stop the test here.
    ASSERT_EQ(expected.size(), pythonTexts.size());
    size_t next = 0;
    for (const Case& c : cases)
    {
        const std::u16string text = Wide(c.text);
        // The index advances for accepted texts alone; rejected ones have no line from Python.
        EXPECT_EQ(Parsed(text, nullptr), c.python != nullptr ? expected[next++] : "FormatException") << c.text;
    }
    // Null characters after the number are tolerated. The length of 3 keeps them in the string,
    // and 7 is 1.75 times 4, hence "0x1.cp+2".
    EXPECT_EQ(Parsed(std::u16string(u"7\0\0", 3), nullptr), "0x1.cp+2");
    for (const std::string& t : randomTexts)
        EXPECT_EQ(Parsed(Wide(t), Culture("")), expected[next++]) << t;
    // The invariant names of the special values are accepted and give infinity without an overflow
    // error, although the short "inf" above is refused.
    EXPECT_EQ(Parsed(u"NaN", nullptr), "nan");
    EXPECT_EQ(Parsed(u"-Infinity", nullptr), "-inf");
    EXPECT_EQ(Parsed(u"Infinity", nullptr), "inf");
}

// Named cultures read their own separators (a plain space stands in for a
// no-break group space); the current culture, set through CultureInfo,
// decides for calls without a provider; TryParse answers false with 0 instead
// of raising, and null gives the argument error.
TEST_F(NumberParsingTests, CulturesDecideTheSeparatorsAndTryParseReportsFailure)
{
    struct Case
    {
        const char* culture;
        std::u16string text;
        const char* expected;
    };
    // 1234.5 is 0x1.34ap+10 however it is written. In German "1,234.5" fails because the comma is
    // the decimal separator and a group separator may not follow it. "EN-us" shows that the case
    // of a culture name does not matter.
    const Case cases[] = {
        {"de-DE", u"1.234,5", "0x1.34ap+10"},
        {"de-DE", u"0,25", "0x1p-2"},
        {"de-DE", u"1,5e2", "0x1.2cp+7"},
        {"de-DE", u"1,234.5", "FormatException"},
        {"fr-FR", u"1\u00A0234,5", "0x1.34ap+10"},
        {"fr-FR", u"1 234,5", "0x1.34ap+10"},
        {"fr-FR", u"1.5", "FormatException"},
        {"ru-RU", u"-0,5", "-0x1p-1"},
        {"en-US", u"1,234.5", "0x1.34ap+10"},
        {"ja-JP", u"2.5", "0x1.4p+1"},
        {"EN-us", u"0.5", "0x1p-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.text, Culture(c.culture)), c.expected) << c.culture;

    DravikClass* cultureClass = CorlibClass("System.Globalization", "CultureInfo");
    DravikObject* exception = nullptr;
    DravikString* unknown = dravik_string_new("xx-XX");
    CallMethod(cultureClass, nullptr, "GetCultureInfo", {"System.String"}, {unknown}, &exception);
    EXPECT_EQ(ExceptionName(exception), "CultureNotFoundException");

    DravikObject* german = Culture("de-DE");
    // This setting outlasts the call and affects later parses without a provider, so the invariant
    // culture is put back below before the test goes on.
    CallOk(cultureClass, nullptr, "set_CurrentCulture", {"System.Globalization.CultureInfo"}, {german});
    EXPECT_EQ(Parsed(u"0,5", nullptr), "0x1p-1");
    CorlibDecimal tenth{};
    corlib_decimal_from_double(0.1, 15, &tenth);
    // Formatting follows the current culture too, hence the comma. An instance method of a value
    // type receives a pointer to the raw value as its target, not a boxed object.
    EXPECT_EQ(Utf8(dravik_runtime_invoke(FindMethod(CorlibClass("System", "Decimal"), "ToString", {}), &tenth, nullptr, &exception)), "0,1");
    CallOk(cultureClass, nullptr, "set_CurrentCulture", {"System.Globalization.CultureInfo"},
           {CallOk(cultureClass, nullptr, "get_InvariantCulture", {})});
    // The same text now reads the comma as a group separator: "0,5" is 05, that is 5, or 1.25
    // times 4.
    EXPECT_EQ(Parsed(u"0,5", nullptr), "0x1.4p+2");
    DravikObject* numberFormat = CallOk(cultureClass, german, "get_NumberFormat", {});
    EXPECT_EQ(Utf8(CallOk(dravik_object_get_class(numberFormat), numberFormat, "get_NumberDecimalSeparator", {})), ",");
    // A NumberFormatInfo serves as the provider just as a CultureInfo does.
    EXPECT_EQ(Parsed(u"2,5", numberFormat), "0x1.4p+1");

    struct TryCase
    {
        DravikString* text;
        bool ok;
        double value;
    };
    const TryCase tries[] = {
        {dravik_string_new(" 42.5 "), true, 42.5},
        {dravik_string_new("abc"), false, 0},
        {dravik_string_new("1e999"), false, 0},
        {nullptr, false, 0},
    };
    for (const TryCase& t : tries)
    {
        // Starts at -1 so that the 0 expected after a failure must have been written by TryParse.
        double value = -1;
        EXPECT_EQ(Unboxed<bool>(CallOk(DoubleClass(), nullptr, "TryParse", {"System.String", "System.Double&"}, {t.text, &value})), t.ok);
        EXPECT_EQ(value, t.value);
    }
    double value = -1;
    // NumberStyles.Integer: white space and a leading sign are allowed, a decimal point is not, so
    // "1.5" is refused.
    int32_t integerStyle = 7;
    DravikString* fraction = dravik_string_new("1.5");
    EXPECT_FALSE(Unboxed<bool>(CallOk(DoubleClass(), nullptr, "TryParse",
                                      {"System.String", "System.Globalization.NumberStyles", "System.IFormatProvider", "System.Double&"},
                                      {fraction, &integerStyle, nullptr, &value})));
    CallMethod(DoubleClass(), nullptr, "Parse", {"System.String"}, {nullptr}, &exception);
    EXPECT_EQ(ExceptionName(exception), "ArgumentNullException");
    // NumberStyles.AllowHexSpecifier, which is not valid for floating-point types. The style
    // itself is rejected with an argument error, not the text with a format error.
    int32_t hexStyle = 0x200;
    CallMethod(DoubleClass(), nullptr, "Parse", {"System.String", "System.Globalization.NumberStyles"}, {fraction, &hexStyle}, &exception);
    EXPECT_EQ(ExceptionName(exception), "ArgumentException");
}

// Either word in any case with white space around; everything else is a
// format error naming the text (TryParse: false), null the argument error.
TEST_F(NumberParsingTests, BooleanParseAcceptsTheTwoWordsOnly)
{
    DravikClass* booleanClass = CorlibClass("System", "Boolean");
    struct Case
    {
        const char* text;
        const char* expected;   // "true", "false" or the exception
    };
    const Case cases[] = {
        {"True", "true"}, {"false", "false"}, {"  TRUE\t", "true"}, {"fAlSe", "false"}, {"yes", "FormatException"},
        {"1", "FormatException"}, {"", "FormatException"}, {"Tru e", "FormatException"}, {nullptr, "ArgumentNullException"},
    };
    for (const Case& c : cases)
    {
        // A null entry stays a null reference, which has to be told apart from an empty string:
        // one is an argument error, the other a format error.
        DravikString* text = c.text != nullptr ? dravik_string_new(c.text) : nullptr;
        DravikObject* exception = nullptr;
        DravikObject* result = CallMethod(booleanClass, nullptr, "Parse", {"System.String"}, {text}, &exception);
        EXPECT_EQ(exception != nullptr ? ExceptionName(exception) : (Unboxed<bool>(result) ? "true" : "false"), c.expected) << (c.text ? c.text : "null");
        // Starts as true, so the false expected for a refused text shows that TryParse overwrote
        // it.
        bool value = true;
        const bool ok = Unboxed<bool>(CallOk(booleanClass, nullptr, "TryParse", {"System.String", "System.Boolean&"}, {text, &value}));
        // Both TryParse answers are derived from the Parse column: success means the entry names
        // no exception, and the value is true for "true" alone.
        EXPECT_EQ(ok, std::string(c.expected).find("Exception") == std::string::npos);
        EXPECT_EQ(value, std::string(c.expected) == "true");
    }
    DravikObject* exception = nullptr;
    DravikString* yes = dravik_string_new("yes");
    CallMethod(booleanClass, nullptr, "Parse", {"System.String"}, {yes}, &exception);
    EXPECT_EQ(ExceptionMessage(exception), "String 'yes' was not recognized as a valid Boolean.");
}

// Convert.ToDouble on boxed values of every kind a tested value can have:
// numbers widen, an enumeration gives its underlying value, a decimal from a
// float its seven digits, a text parses with the provider; characters and
// other objects are invalid casts.
TEST_F(NumberParsingTests, ConvertToDoubleTakesEveryNumberKind)
{
    DravikClass* convert = CorlibClass("System", "Convert");
    int8_t sbyteValue = -5;
    uint8_t byteValue = 250;
    int16_t shortValue = -30000;
    uint16_t ushortValue = 65535;
    int32_t intValue = -7;
    uint32_t uintValue = 4000000000u;
    // This is -(2^53 + 1), which no double can hold. It has to round to the even neighbour,
    // -9007199254740992, as Python does with the same digits.
    int64_t longValue = -9007199254740993LL;
    // 2^64 - 1 is not a double either and rounds up to 2^64.
    uint64_t ulongValue = UINT64_MAX;
    float floatValue = 0.1f;
    double doubleValue = 2.5;
    bool boolValue = true;
    char16_t charValue = u'A';
    int32_t publicFlag = 0x10;
    CorlibDecimal tenth{};
    // Seven digits turn the float's 0.10000000149 into a decimal of exactly 0.1. The Single row,
    // converted directly, keeps the float's error, so the two rows expect different doubles.
    ASSERT_TRUE(corlib_decimal_from_double(double(0.1f), 7, &tenth));
    struct Case
    {
        DravikObject* value;
        DravikObject* provider;
        const char* expected;   // Python's float of it, or the exception
    };
    // A string starts with an object header, and the address of that member is what passes it as
    // an object. A null value converts to 0 instead of raising, unlike the null text given to
    // Parse.
    const Case cases[] = {
        {dravik_value_box(CorlibClass("System", "SByte"), &sbyteValue), nullptr, "-5"},
        {dravik_value_box(CorlibClass("System", "Byte"), &byteValue), nullptr, "250"},
        {dravik_value_box(CorlibClass("System", "Int16"), &shortValue), nullptr, "-30000"},
        {dravik_value_box(CorlibClass("System", "UInt16"), &ushortValue), nullptr, "65535"},
        {dravik_value_box(CorlibClass("System", "Int32"), &intValue), nullptr, "-7"},
        {dravik_value_box(CorlibClass("System", "UInt32"), &uintValue), nullptr, "4000000000"},
        {dravik_value_box(CorlibClass("System", "Int64"), &longValue), nullptr, "-9007199254740993"},
        {dravik_value_box(CorlibClass("System", "UInt64"), &ulongValue), nullptr, "18446744073709551615"},
        {dravik_value_box(CorlibClass("System", "Single"), &floatValue), nullptr, "0.100000001490116119384765625"},
        {dravik_value_box(CorlibClass("System", "Double"), &doubleValue), nullptr, "2.5"},
        {dravik_value_box(CorlibClass("System", "Decimal"), &tenth), nullptr, "0.1"},
        {dravik_value_box(CorlibClass("System", "Boolean"), &boolValue), nullptr, "1"},
        {dravik_value_box(CorlibClass("System.Reflection", "BindingFlags"), &publicFlag), nullptr, "16"},
        {&dravik_string_new("1.234,5")->object, Culture("de-DE"), "1234.5"},
        {&dravik_string_new(" 3e2 ")->object, nullptr, "300"},
        {nullptr, nullptr, "0"},
        {&dravik_string_new("abc")->object, nullptr, "FormatException"},
        {dravik_value_box(CorlibClass("System", "Char"), &charValue), nullptr, "InvalidCastException"},
        {Culture("en-US"), nullptr, "InvalidCastException"},
    };
    std::vector<std::string> numbers;
    // Numeric rows go to Python in table order; rows that name an exception are left out and must
    // not move the index in the loop below.
    for (const Case& c : cases)
        if (std::string(c.expected).find("Exception") == std::string::npos)
            numbers.push_back(c.expected);
    const std::vector<std::string> expected = PythonHex(numbers);
    ASSERT_EQ(expected.size(), numbers.size());
    size_t next = 0;
    for (const Case& c : cases)
    {
        DravikObject* exception = nullptr;
        DravikObject* result =
            CallMethod(convert, nullptr, "ToDouble", {"System.Object", "System.IFormatProvider"}, {c.value, c.provider}, &exception);
        char hex[64];
        std::snprintf(hex, sizeof(hex), "%a", Unboxed<double>(result));
        const bool fails = std::string(c.expected).find("Exception") != std::string::npos;
        EXPECT_EQ(exception != nullptr ? ExceptionName(exception) : std::string(hex), fails ? c.expected : expected[next++]) << c.expected;
    }
}
