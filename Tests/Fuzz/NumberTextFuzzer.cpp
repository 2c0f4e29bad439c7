// The class library's number and boolean parsers on any text, read as UTF-16
// units and as single bytes, in every culture and style; and decimals built
// from the bytes through conversion, arithmetic and their text. A parsed
// number is the one its plain form reads back as; sums and products do not
// depend on the operands' order.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDecimal.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibNumbers.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Any mismatch ends in Check, which aborts the process so that the fuzzer records the input. The
// entry point spends one input three ways: each byte widened to a text unit, each pair of bytes
// copied into a unit, and the raw bytes as doubles and decimals. Both texts take the same path
// through ParseText, while Decimals looks at the length first and skips what the input is too
// short for. Nothing is kept between inputs.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const char* const kCultures[] = {"", "de-DE", "fr-FR", "en-US"};
const int32_t kStyles[] = {kCorlibStyleFloatThousands, kCorlibStyleFloat, 0x1FF, 0, kCorlibStyleDecimalPoint | kCorlibStyleTrailingSign};

void ParseText(const std::u16string& text)
{
    bool flag = false;
    corlib_parse_boolean(text, &flag);
    for (const char* name : kCultures)
        for (int32_t styles : kStyles)
        {
            double value = 0;
            // A refused text is a normal outcome. NaN and infinities are left out because printf
            // writes them as words, and NaN would also fail the equality below.
            if (corlib_parse_double(text, styles, *corlib_culture_find(name), &value) != CorlibParseResult::Ok || std::isnan(value) || std::isinf(value))
                continue;
            char plain[64];
            // Seventeen significant digits are enough to tell any two doubles apart, so the second
            // parse has to land on the same value. The longest such text, like
            // -2.2250738585072014e-308, has 24 characters and fits the buffer.
            std::snprintf(plain, sizeof(plain), "%.17g", value);
            const std::string ascii = plain;
            double again = 0;
            Check(corlib_parse_double(std::u16string(ascii.begin(), ascii.end()), kCorlibStyleFloat, *corlib_culture_find(""), &again) ==
                  CorlibParseResult::Ok);
            Check(again == value);
        }
}

// Makes a decimal with a valid scale from arbitrary bytes; the caller must have
// sizeof(CorlibDecimal) of them. The mask keeps the sign bit and five scale bits, so the scale can
// still be 29 to 31 and is then lowered to 28: flags 0x801E1234 become 0x801E0000, scale 30, and
// end as 0x801C0000.
CorlibDecimal DecimalFrom(const uint8_t* bytes)
{
    CorlibDecimal d{};
    std::memcpy(&d, bytes, sizeof(d));
    d.flags &= 0x801F0000u;
    if (((d.flags >> 16) & 0xFF) > 28)
        d.flags = (d.flags & 0x80000000u) | (28u << 16);
    return d;
}

void Decimals(const uint8_t* data, size_t size)
{
    if (size >= 8)
    {
        double value = 0;
        std::memcpy(&value, data, sizeof(value));
        for (int digits : {7, 15})
        {
            CorlibDecimal d{};
            if (!corlib_decimal_from_double(value, digits, &d))
                continue;
            const std::string text = corlib_decimal_to_string(d);
            double back = 0;
            Check(corlib_parse_double(std::u16string(text.begin(), text.end()), kCorlibStyleFloat, *corlib_culture_find(""), &back) ==
                  CorlibParseResult::Ok);
            // Going through the text and converting directly must give the same double; the
            // original value is not compared, since the conversion was limited to the given
            // digits.
            Check(back == corlib_decimal_to_double(d));
        }
    }
    if (size >= 32)
    {
        const CorlibDecimal a = DecimalFrom(data), b = DecimalFrom(data + 16);
        CorlibDecimal x{}, y{};
        const bool sum = corlib_decimal_add(a, b, &x);
        Check(sum == corlib_decimal_add(b, a, &y));
        // x and y hold results to compare only when the operation succeeded; the check before this
        // one has made both orders agree on that.
        Check(!sum || corlib_decimal_compare(x, y) == 0);
        const bool product = corlib_decimal_multiply(a, b, &x);
        Check(product == corlib_decimal_multiply(b, a, &y));
        Check(!product || corlib_decimal_compare(x, y) == 0);
        bool byZero = false;
        // A failed division is accepted whatever its reason. A successful one must not report a
        // zero divisor, and its scale must stay within 28.
        if (corlib_decimal_divide(a, b, &x, &byZero))
            Check(!byZero && ((x.flags >> 16) & 0xFF) <= 28);
        // These last two calls are made just to run on arbitrary operands; their results are not
        // checked.
        corlib_decimal_subtract(a, b, &x);
        int64_t whole = 0;
        corlib_decimal_to_int64(a, &whole);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseText(std::u16string(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size));
    // An odd last byte is dropped: five bytes give two units, and four bytes are copied.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    ParseText(units);
    Decimals(data, size);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The last seed is longer than 32 bytes, so it reaches both branches of Decimals, its first
    // eight bytes serving as the double and again as the start of a.
    return SaveFuzzSeeds(folder, {"0.1", " -1,234.5e-3 ", "1.234,5", "1\xA0" "234,5", "1e400", "True ", "(12)", "5-",
                                  FuzzBytes("\x9a\x99\x99\x99\x99\x99\xb9\x3f" "0123456789abcdefghijklmnopqrstuv")});
}
