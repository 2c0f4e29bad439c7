// System.Decimal through the runtime, as script code converts and computes,
// against Python's decimal module: exact arithmetic there, then the same
// 96-bit rounding rule written out independently.

#include "Tests/Platform/ManagedRuntime/ClassLibraryCalls.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDecimal.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace
{
DravikClass* DecimalClass()
{
    return CorlibClass("System", "Decimal");
}

std::string TextOf(CorlibDecimal value)
{
    // For a value type the target of an instance call is the address of the raw value, not a boxed
    // object. The empty parameter list selects the plain ToString among its overloads.
    DravikMethod* toString = FindMethod(DecimalClass(), "ToString", {});
    DravikObject* exception = nullptr;
    DravikObject* text = dravik_runtime_invoke(toString, &value, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    return Utf8(text);
}

// A decimal from its text, built by the constructor from parts so that no
// parser of ours is involved: Python splits the text.
CorlibDecimal Make(const std::string& text)
{
    // The text must not be empty, since its first character is read unconditionally. It needs at
    // most 28 decimals and digits that fit 96 bits.
    bool negative = text[0] == '-';
    std::string digits;
    int32_t scale = 0;
    bool point = false;
    // Once the point has been seen, each further digit adds one to the scale, because the bool
    // counts as 0 or 1. For "-2.5" this leaves digits "25", scale 1 and the negative flag; the
    // minus sign matches neither branch.
    for (char c : text)
        if (c == '.')
            point = true;
        else if (c >= '0' && c <= '9')
            digits += c, scale += point;
    // Standard integer types stop at 64 bits, so the 96-bit integer is gathered in a 128-bit one.
    unsigned __int128 m = 0;
    for (char c : digits)
        m = m * 10 + unsigned(c - '0');
    // The constructor takes the integer as three signed 32-bit words, which carry bit patterns and
    // not numbers. For 79228162514264337593543950335, which is 2^96 - 1, all three are -1. Bits
    // above the 96th would be dropped silently.
    int32_t lo = int32_t(uint32_t(m)), mid = int32_t(uint32_t(m >> 32)), hi = int32_t(uint32_t(m >> 64));
    uint8_t scaleByte = uint8_t(scale);
    CorlibDecimal value{};
    DravikObject* exception = nullptr;
    // The constructor runs directly on the local value and fills it in place, so no box is
    // created.
    DravikMethod* ctor = FindMethod(DecimalClass(), ".ctor", {"System.Int32", "System.Int32", "System.Int32", "System.Boolean", "System.Byte"});
    void* args[] = {&lo, &mid, &hi, &negative, &scaleByte};
    dravik_runtime_invoke(ctor, &value, args, &exception);
    EXPECT_EQ(exception, nullptr) << text;
    return value;
}

// The binary float as the conversion of script code makes it: "ok text" or the exception's name.
template <class F>
std::string Converted(F value, CorlibDecimal* out = nullptr)
{
    DravikObject* exception = nullptr;
    // op_Explicit is overloaded, so the parameter type picks the conversion: a four-byte F takes
    // the Single one, anything else the Double one. The two keep different numbers of digits, so a
    // float must not be widened before this call.
    DravikObject* boxed = CallMethod(DecimalClass(), nullptr, "op_Explicit", {sizeof(F) == 4 ? "System.Single" : "System.Double"}, {&value}, &exception);
    // On an exception the out value stays untouched, so a caller has to look at the returned text
    // before using it.
    if (exception != nullptr)
        return ExceptionName(exception);
    const CorlibDecimal d = Unboxed<CorlibDecimal>(boxed);
    if (out != nullptr)
        *out = d;
    return TextOf(d);
}

// Python: the float's exact value rounded half to even to that many digits,
// then to 28 decimals, trailing zeros after the point dropped; "OverflowException" past 2^96.
const char* const kRoundToDigits =
    "import sys\n"
    "from decimal import Decimal, Context, ROUND_HALF_EVEN\n"
    "digits = int(sys.argv[1])\n"
    "for a in sys.argv[2:]:\n"
    "    f = float.fromhex(a)\n"
    "    if f != f or abs(f) == float(\"inf\"):\n"
    "        print(\"OverflowException\"); continue\n"
    "    d = Context(prec=digits, rounding=ROUND_HALF_EVEN).plus(Decimal(f).copy_abs())\n"
    "    if d.as_tuple().exponent < -28: d = Decimal(f).copy_abs().quantize(Decimal(\"1e-28\"), rounding=ROUND_HALF_EVEN)\n"
    "    if d >= 2**96: print(\"OverflowException\"); continue\n"
    "    t = format(d, \"f\")\n"
    "    if \".\" in t: t = t.rstrip(\"0\").rstrip(\".\")\n"
    "    if f < 0 and d != 0: t = \"-\" + t\n"
    "    print(t)\n";

std::string Hex(double value)
{
    // The %a format writes the binary value exactly in hexadecimal, so Python's float.fromhex
    // rebuilds the same number with no decimal rounding in between. Infinities and NaN come out as
    // words that fromhex also accepts.
    char text[64];
    std::snprintf(text, sizeof(text), "%a", value);
    return text;
}

using DecimalTests = DravikTest;
} // namespace

// A 32-bit float keeps 7 significant digits (0.1f is 0.1), a 64-bit one 15;
// tiny values round at 28 decimals, huge ones are refused. The double made
// back from the decimal is the nearest double to its text (0.1, not 0.100000001490116).
TEST_F(DecimalTests, BinaryFloatsConvertToTheirRoundedDigitsAsPythonRoundsThem)
{
    // The limit 2^96 is about 7.92e28, so 7.9e28f still converts and 8e28f is refused. The
    // smallest entries, such as 1e-45f, round to zero at 28 decimals.
    std::vector<float> floats = {0.1f, 0.3f, 1.0f / 3, 2.5f, -2.5f, 100.0f, 1e10f, 16777215.0f, 123456.7f, 0.000123f, -7.0f,
                                 1e-30f, 1.5e-25f, 3.3e-27f, 7.9e28f, 8e28f, 3.4e38f, 0.0f, -0.0f, 1e-45f, INFINITY, NAN};
    // 4.9e-29 is 0.49 units of the last decimal and becomes 0, while 5.1e-29 is 0.51 units and
    // becomes 1e-28.
    std::vector<double> doubles = {0.1, 1.0 / 3, 2.0 / 3, 1e15 + 0.3, 123456789.123456789, -0.5, 1e-28, 4.9e-29, 5.1e-29, 7.9e28, 8e28, 1e300};
    std::mt19937 random(76);
    // Powers of ten from -32 to 30 reach past both ends of the range, below 1e-28 and above 2^96,
    // so random values also hit rounding to zero and overflow. The fixed seed makes a failure
    // repeatable.
    std::uniform_real_distribution<double> exponent(-32, 30);
    for (int i = 0; i < 300; ++i)
    {
        const double magnitude = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
        floats.push_back(float(magnitude));
        doubles.push_back(magnitude);
    }

    std::vector<std::string> floatArgs, doubleArgs;
    for (float f : floats)
        floatArgs.push_back(Hex(double(f)));
    for (double d : doubles)
        doubleArgs.push_back(Hex(d));
    // The digit count becomes the script's first argument. This shifts the values by one, which is
    // why the failure messages below use index i + 1. It must be inserted after the loops, at the
    // front.
    floatArgs.insert(floatArgs.begin(), "7");
    doubleArgs.insert(doubleArgs.begin(), "15");
    const std::vector<std::string> expectedFloats = PythonLines(kRoundToDigits, floatArgs);
    const std::vector<std::string> expectedDoubles = PythonLines(kRoundToDigits, doubleArgs);
    // The sizes are asserted before any indexing, so a script that failed or printed too little
    // stops the test here.
    ASSERT_EQ(expectedFloats.size(), floats.size());
    ASSERT_EQ(expectedDoubles.size(), doubles.size());
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(Converted(floats[i]), expectedFloats[i]) << floatArgs[i + 1];
    for (size_t i = 0; i < doubles.size(); ++i)
        EXPECT_EQ(Converted(doubles[i]), expectedDoubles[i]) << doubleArgs[i + 1];

    // Back to a double: the nearest one to the text, as Python reads it.
    std::vector<std::string> texts;
    std::vector<double> back;
    for (float f : floats)
    {
        CorlibDecimal d{};
        // Refused values have no decimal to convert back. Decimal text contains no letters, so
        // finding "Exception" is unambiguous. Result and text are pushed together below and so
        // keep the same index.
        if (Converted(f, &d).find("Exception") != std::string::npos)
            continue;
        DravikObject* exception = nullptr;
        back.push_back(Unboxed<double>(CallMethod(DecimalClass(), nullptr, "ToDouble", {"System.Decimal"}, {&d}, &exception)));
        texts.push_back(TextOf(d));
    }
    // Python prints the nearest double in hexadecimal, which strtod reads back without rounding,
    // so the comparison can be exact.
    const std::vector<std::string> expectedBack = PythonLines("import sys\nfor a in sys.argv[1:]: print(float(a).hex())", texts);
    ASSERT_EQ(expectedBack.size(), back.size());
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(std::strtod(expectedBack[i].c_str(), nullptr), back[i]) << texts[i];
    // The first float is 0.1f, which widened directly would give 0.100000001490116; going through
    // the decimal must give the double 0.1.
    EXPECT_EQ(back[0], 0.1);
}

// The operators and Compare on a table of operands, Python computing exactly
// and rounding to the largest scale (at most 28) whose integer fits 96 bits;
// a quotient takes the smallest scale that holds it exactly.
TEST_F(DecimalTests, ArithmeticAndComparisonFollowPythonsExactResultsRoundedTo96Bits)
{
    // The table holds the extremes: 2^96 - 1, the smallest step 1e-28, and
    // 39614081257132168796771975168, which is 2^95. Doubling the last gives exactly 2^96, one more
    // than fits.
    std::vector<std::string> operands = {"0",    "1",   "1.00", "-1",   "3",      "0.1",   "0.2",  "-2.5", "7.3",   "2",
                                         "0.125", "10", "-0.333", "79228162514264337593543950335", "0.0000000000000000000000000001",
                                         "12345678901234567890.12345678", "-987654321.987654321", "0.0000000001", "39614081257132168796771975168"};
    std::mt19937 random(101);
    for (int i = 0; i < 12; ++i)
    {
        // Up to nine and up to six digits are joined, then a point is put in so that the given
        // number of decimals follows it: "1234567" with point 3 becomes "1234.567". Zero leaves an
        // integer.
        std::string digits = std::to_string(random() % 1000000000) + std::to_string(random() % 1000000);
        const size_t point = random() % digits.size();
        if (point > 0)
            digits.insert(digits.size() - point, ".");
        if (digits[0] == '.')
            digits.insert(0, "0");
        operands.push_back((random() % 2 ? "-" : "") + digits);
    }
    // fit starts at the natural scale, capped at 28, and goes down until the rounded integer is
    // below 2^96: 2^96 - 1 plus 0.1 is too large at scale 1 and returns to 2^96 - 1 at scale 0.
    // quotient climbs instead: 1 / 2 stops at scale 1 as 0.5, while 1 / 3 is never exact and ends
    // at scale 28. If the integer grows too large on the way, the previous scale is used. A zero
    // result carries no sign.
    const char* const program =
        "import sys\n"
        "from decimal import Decimal, getcontext, ROUND_HALF_EVEN\n"
        "getcontext().prec = 300\n"
        "LIMIT = 2**96\n"
        "def text(q, s):\n"
        "    t = str(abs(q)).rjust(s + 1, \"0\")\n"
        "    t = t[:len(t) - s] + (\".\" + t[len(t) - s:] if s else \"\")\n"
        "    return (\"-\" if q < 0 else \"\") + t\n"
        "def at(x, s):\n"
        "    return int(x.scaleb(s).to_integral_value(rounding=ROUND_HALF_EVEN))\n"
        "def fit(x, natural):\n"
        "    for s in range(min(natural, 28), -1, -1):\n"
        "        q = at(x, s)\n"
        "        if abs(q) < LIMIT: return text(q, s)\n"
        "    return \"OverflowException\"\n"
        "def quotient(x, natural):\n"
        "    for s in range(natural, 29):\n"
        "        q = at(x, s)\n"
        "        if abs(q) >= LIMIT: return text(at(x, s - 1), s - 1) if s > natural else \"OverflowException\"\n"
        "        if Decimal(q).scaleb(-s) == x or s == 28: return text(q, s)\n"
        "def scale(a): return max(0, -a.as_tuple().exponent)\n"
        "ops = sys.argv[1:]\n"
        "for a in ops:\n"
        "    for b in ops:\n"
        "        x, y = Decimal(a), Decimal(b)\n"
        "        print(fit(x + y, max(scale(x), scale(y))), fit(x - y, max(scale(x), scale(y))), fit(x * y, scale(x) + scale(y)),\n"
        "              quotient(x / y, max(0, scale(x) - scale(y))) if y != 0 else \"DivideByZeroException\", (x > y) - (x < y))\n";
    const std::vector<std::string> expected = PythonLines(program, operands);
    // The 19 fixed and 12 random operands make 31 * 31 = 961 lines.
    ASSERT_EQ(expected.size(), operands.size() * operands.size());

    // The order must follow the fields the script prints: sum, difference, product, quotient and
    // finally the comparison.
    const char* const operators[] = {"op_Addition", "op_Subtraction", "op_Multiply", "op_Division"};
    size_t line = 0;
    // Both loops run in the script's order, a outside and b inside, so one running index pairs the
    // results with the lines.
    for (const std::string& a : operands)
        for (const std::string& b : operands)
        {
            CorlibDecimal x = Make(a), y = Make(b);
            std::string got;
            for (const char* op : operators)
            {
                DravikObject* exception = nullptr;
                DravikObject* result = CallMethod(DecimalClass(), nullptr, op, {"System.Decimal", "System.Decimal"}, {&x, &y}, &exception);
                // An exception's name takes the place of the number, so overflow and division by
                // zero are compared like any other result. The trailing space matches the
                // separator Python's print puts between fields.
                got += (exception != nullptr ? ExceptionName(exception) : TextOf(Unboxed<CorlibDecimal>(result))) + " ";
            }
            got += std::to_string(Unboxed<int32_t>(CallOk(DecimalClass(), nullptr, "Compare", {"System.Decimal", "System.Decimal"}, {&x, &y})));
            EXPECT_EQ(got, expected[line]) << a << " and " << b;
            ++line;
        }
}

// Equal values at different scales are equal, hash alike and compare as
// equal through the boxed forms; conversions from integers are exact.
TEST_F(DecimalTests, EqualityIgnoresScaleAndIntegersConvertExactly)
{
    // 1 is stored as integer 1 with scale 0 and 1.00 as integer 100 with scale 2, so comparing or
    // hashing the raw fields would tell them apart.
    CorlibDecimal one = Make("1"), oneHundredths = Make("1.00"), half = Make("0.5");
    // Equals takes an object, so the argument must be boxed, while the target is still passed as
    // the address of the raw value.
    DravikObject* boxedHundredths = dravik_value_box(DecimalClass(), &oneHundredths);
    DravikObject* exception = nullptr;
    void* equalsArgs[] = {boxedHundredths};
    EXPECT_TRUE(Unboxed<bool>(dravik_runtime_invoke(FindMethod(DecimalClass(), "Equals", {"System.Object"}), &one, equalsArgs, &exception)));
    EXPECT_EQ(Unboxed<int32_t>(dravik_runtime_invoke(FindMethod(DecimalClass(), "GetHashCode", {}), &one, nullptr, &exception)),
              Unboxed<int32_t>(dravik_runtime_invoke(FindMethod(DecimalClass(), "GetHashCode", {}), &oneHundredths, nullptr, &exception)));
    EXPECT_TRUE(Unboxed<bool>(CallOk(DecimalClass(), nullptr, "op_LessThan", {"System.Decimal", "System.Decimal"}, {&half, &one})));
    EXPECT_FALSE(Unboxed<bool>(CallOk(DecimalClass(), nullptr, "op_GreaterThan", {"System.Decimal", "System.Decimal"}, {&half, &one})));
    EXPECT_TRUE(Unboxed<bool>(CallOk(DecimalClass(), nullptr, "op_LessThanOrEqual", {"System.Decimal", "System.Decimal"}, {&one, &oneHundredths})));
    // The scale survives in the text, so equality must come from comparing values and not from
    // dropping zeros when the decimal is built.
    EXPECT_EQ(TextOf(oneHundredths), "1.00");

    // The magnitude of INT64_MIN is 2^63, which a signed 64-bit integer cannot hold, so a plain
    // negation on the way would overflow.
    int64_t big = INT64_MIN;
    int32_t small = -42;
    EXPECT_EQ(TextOf(Unboxed<CorlibDecimal>(CallOk(DecimalClass(), nullptr, "op_Implicit", {"System.Int64"}, {&big}))), "-9223372036854775808");
    EXPECT_EQ(TextOf(Unboxed<CorlibDecimal>(CallOk(DecimalClass(), nullptr, "op_Implicit", {"System.Int32"}, {&small}))), "-42");
    // Truncation gives -7, whereas rounding to nearest or downward would give -8.
    CorlibDecimal truncated = Make("-7.9");
    EXPECT_EQ(Unboxed<int32_t>(CallOk(DecimalClass(), nullptr, "ToInt32", {"System.Decimal"}, {&truncated})), -7);
    // Truncation toward zero, then the 64-bit range, checked on both ends.
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Fractions are cut before the range check, so 9223372036854775807.9 still fits. The last two
    // rows have magnitudes between 2^63 and 2^64: negating them in 64 bits would wrap to positive
    // numbers, 1 for the last one, so the check must look at the magnitude.
    const Case cases[] = {
        {"79228162514264337593543950335", "OverflowException"},
        {"9223372036854775807.9", "9223372036854775807"},
        {"9223372036854775808", "OverflowException"},
        {"-9223372036854775808.9", "-9223372036854775808"},
        {"-9223372036854775809", "OverflowException"},
        {"-9223372036854775813", "OverflowException"},
        {"-18446744073709551615", "OverflowException"},
    };
    for (const Case& c : cases)
    {
        CorlibDecimal d = Make(c.text);
        // The exception variable is shared by all rows, and rows that succeed follow rows that
        // throw, so the loop relies on CallMethod setting it back to null.
        DravikObject* result = CallMethod(DecimalClass(), nullptr, "ToInt64", {"System.Decimal"}, {&d}, &exception);
        EXPECT_EQ(exception != nullptr ? ExceptionName(exception) : std::to_string(Unboxed<int64_t>(result)), c.expected) << c.text;
    }
}
