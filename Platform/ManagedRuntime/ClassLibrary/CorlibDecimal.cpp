// System.Decimal. The arithmetic runs on a 256-bit integer, enough for the
// product of two 96-bit integers and for an integer scaled by 10^28, then
// rounds back to 96 bits.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDecimal.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibNumbers.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Implements decimal values as a 96-bit mantissa plus a flags word holding scale and sign, and
// exposes them to managed code as System.Decimal. Operations unpack the mantissa into a Big, bring
// operands to a common scale where needed, and compute exactly. Add, multiply, divide and the
// conversion from double finish in Normalize, which rounds, checks the range and packs the result.
// The corlib_decimal_* functions report failure through a bool; the wrappers in the second
// anonymous namespace turn that into managed exceptions. The tables at the end bind those wrappers
// to managed signatures, and corlib_register_decimal hands them to the corlib image.
constexpr int kMaxScale = 28;

// Unsigned 256-bit integer in eight 32-bit limbs, w[0] the least significant. It starts at zero,
// which the functions below rely on when they accumulate into a fresh Big. Carries out of w[7] are
// dropped, so callers must keep values below 2^256.
struct Big
{
    uint32_t w[8] = {};

    bool IsZero() const
    {
        return std::all_of(std::begin(w), std::end(w), [](uint32_t x) { return x == 0; });
    }
    // True when the value is below 2^96, so that w[0] to w[2] can be stored as lo, mid and hi
    // without loss.
    bool Fits96() const { return std::all_of(w + 3, w + 8, [](uint32_t x) { return x == 0; }); }
    bool Odd() const { return (w[0] & 1) != 0; }
    void MulSmall(uint32_t factor)
    {
        uint64_t carry = 0;
        for (uint32_t& x : w)
        {
            // Cannot overflow 64 bits: (2^32-1)^2 plus a carry below 2^32 stays under 2^64.
            const uint64_t v = uint64_t(x) * factor + carry;
            x = uint32_t(v);
            carry = v >> 32;
        }
    }
    void AddSmall(uint32_t value)
    {
        uint64_t carry = value;
        for (uint32_t& x : w)
        {
            const uint64_t v = uint64_t(x) + carry;
            x = uint32_t(v);
            carry = v >> 32;
            if (carry == 0)
                break;
        }
    }
    // Divides in place and returns the remainder. Dividing by 10 therefore strips the last decimal
    // digit and hands it back: 127 becomes 12 and returns 7. The divisor must not be zero.
    uint32_t DivSmall(uint32_t divisor)
    {
        uint64_t rest = 0;
        // Goes from the top limb down as in long division. The rest is always smaller than the
        // divisor, so each partial quotient fits 32 bits.
        for (int i = 7; i >= 0; --i)
        {
            const uint64_t v = (rest << 32) | w[i];
            w[i] = uint32_t(v / divisor);
            rest = v % divisor;
        }
        return uint32_t(rest);
    }
    void Pow10(int power)
    {
        for (int i = 0; i < power; ++i)
            MulSmall(10);
    }
    bool Bit(int i) const { return (w[i / 32] >> (i % 32)) & 1; }
    void ShiftLeft1()
    {
        // Runs from the top limb down so that each limb takes its incoming bit from a lower
        // neighbour that has not been shifted yet.
        for (int i = 7; i > 0; --i)
            w[i] = (w[i] << 1) | (w[i - 1] >> 31);
        w[0] <<= 1;
    }
};

int Compare(const Big& a, const Big& b)
{
    // The most significant limb that differs decides, hence the walk from the top.
    for (int i = 7; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

Big Add(const Big& a, const Big& b)
{
    Big r;
    uint64_t carry = 0;
    for (int i = 0; i < 8; ++i)
    {
        const uint64_t v = uint64_t(a.w[i]) + b.w[i] + carry;
        r.w[i] = uint32_t(v);
        carry = v >> 32;
    }
    return r;
}

// a >= b
Big Sub(const Big& a, const Big& b)
{
    Big r;
    int64_t borrow = 0;
    for (int i = 0; i < 8; ++i)
    {
        int64_t v = int64_t(a.w[i]) - b.w[i] - borrow;
        borrow = v < 0;
        // Borrows 2^32 from the next limb; the next round subtracts it again through borrow. With
        // a < b the final borrow would be lost and the result would wrap, so callers compare
        // first.
        if (v < 0)
            v += int64_t(1) << 32;
        r.w[i] = uint32_t(v);
    }
    return r;
}

Big Mul(const Big& a, const Big& b)
{
    Big r;
    for (int i = 0; i < 8; ++i)
    {
        uint64_t carry = 0;
        // Limb products that would land beyond w[7] are skipped. Two 96-bit mantissas need at most
        // 192 bits, so nothing is lost for them.
        for (int j = 0; i + j < 8; ++j)
        {
            // The largest possible sum, (2^32-1)^2 + 2*(2^32-1), is exactly 2^64-1, so product,
            // previous limb and carry fit together.
            const uint64_t v = uint64_t(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = uint32_t(v);
            carry = v >> 32;
        }
    }
    return r;
}

// Binary long division, one bit of a per step from the top. r stays below b between steps, so one
// subtraction per step is enough. For 7 / 2 the bits 1, 1, 1 give remainders 1, 1, 1 and quotient
// bits 0, 1, 1, that is 3 remainder 1. b must not be zero; corlib_decimal_divide checks that
// beforehand.
void DivMod(const Big& a, const Big& b, Big* quotient, Big* remainder)
{
    Big q, r;
    for (int i = 255; i >= 0; --i)
    {
        r.ShiftLeft1();
        r.w[0] |= a.Bit(i);
        if (Compare(r, b) >= 0)
        {
            r = Sub(r, b);
            q.w[i / 32] |= 1u << (i % 32);
        }
    }
    *quotient = q;
    *remainder = r;
}

// The scale, the number of digits after the decimal point, sits in bits 16 to 23 of flags and the
// sign in bit 31. For example, -1.25 is mantissa 125 with flags 0x80020000.
int ScaleOf(const CorlibDecimal& d)
{
    return int((d.flags >> 16) & 0xFF);
}
// Reports the raw sign bit, which can also be set on a zero mantissa (see DecimalNegate and
// CtorParts). Callers that must treat -0 as 0 test the mantissa as well.
bool NegativeOf(const CorlibDecimal& d)
{
    return (d.flags & 0x80000000u) != 0;
}
Big MantissaOf(const CorlibDecimal& d)
{
    Big m;
    m.w[0] = d.lo;
    m.w[1] = d.mid;
    m.w[2] = d.hi;
    return m;
}

// Drops digits (rounding half to even over all of them) until the integer
// fits 96 bits and the scale is at most 28.
bool Normalize(Big m, int scale, bool negative, CorlibDecimal* out)
{
    // Normally one pass. Rounding up can carry the mantissa to 2^96, which no longer fits; the
    // next pass then drops one more digit, or fails if the scale is already 0.
    for (;;)
    {
        uint32_t digit = 0;
        bool sticky = false;
        while (scale > kMaxScale || (!m.Fits96() && scale > 0))
        {
            // digit holds the last digit dropped and sticky records whether an earlier one was
            // nonzero. Together they tell an exact half from more than a half: 251 at scale 30
            // drops 1, then 5, and rounds 2 up to 3, while 25 at scale 29 is an exact tie and
            // stays at the even 2.
            sticky = sticky || digit != 0;
            digit = m.DivSmall(10);
            --scale;
        }
        // Too large with no fractional digits left to drop: this is overflow, and *out is left
        // untouched.
        if (!m.Fits96())
            return false;
        if (digit > 5 || (digit == 5 && (sticky || m.Odd())))
            m.AddSmall(1);
        if (m.Fits96())
            break;
    }
    out->lo = m.w[0];
    out->mid = m.w[1];
    out->hi = m.w[2];
    out->flags = uint32_t(scale) << 16;
    // A zero result never gets the sign bit, even if a negative value was rounded down to zero.
    if (negative && !m.IsZero())
        out->flags |= 0x80000000u;
    return true;
}

std::string Digits(Big m)
{
    std::string digits;
    // The do-while yields "0" for a zero value instead of an empty string. Digits come out lowest
    // first, hence the reverse.
    do
        digits += char('0' + m.DivSmall(10));
    while (!m.IsZero());
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Builds the value from ASCII digits, the last scale of them being decimals. The digit count must
// keep the integer below 2^256, about 77 digits.
bool FromDigits(const std::string& digits, int scale, bool negative, CorlibDecimal* out)
{
    Big m;
    for (char c : digits)
    {
        m.MulSmall(10);
        m.AddSmall(uint32_t(c - '0'));
    }
    // Zeros after the point carry no information from a binary float.
    while (scale > 0 && !m.IsZero())
    {
        // Tries the division on a copy, because DivSmall would already have destroyed the digit
        // when the remainder turns out nonzero. For 0.1 at 15 digits, 100000000000000 at scale 15
        // shrinks to 1 at scale 1.
        Big t = m;
        if (t.DivSmall(10) != 0)
            break;
        m = t;
        --scale;
    }
    if (m.IsZero())
        scale = 0;
    return Normalize(m, scale, negative, out);
}
} // namespace

CorlibDecimal corlib_decimal_from_int64(int64_t value)
{
    // Negating in unsigned arithmetic keeps INT64_MIN well defined: its magnitude 2^63 does not
    // fit int64_t but does fit uint64_t.
    CorlibDecimal d = corlib_decimal_from_uint64(value < 0 ? 0 - uint64_t(value) : uint64_t(value));
    if (value < 0)
        d.flags |= 0x80000000u;
    return d;
}

CorlibDecimal corlib_decimal_from_uint64(uint64_t value)
{
    // The initializer follows the field order flags, hi, lo, mid, so the low half of the value
    // comes third and the high half last.
    return CorlibDecimal{0, 0, uint32_t(value), uint32_t(value >> 32)};
}

bool corlib_decimal_from_double(double value, int significantDigits, CorlibDecimal* out)
{
    if (!std::isfinite(value))
        return false;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0)
    {
        *out = CorlibDecimal{};
        return true;
    }
    // "%.*e" rounds the exact binary value half to even: d.dddddde±x.
    char text[64];
    std::snprintf(text, sizeof(text), "%.*e", significantDigits - 1, magnitude);
    const char* e = std::strchr(text, 'e');
    std::string digits;
    for (const char* c = text; c != e; ++c)
        if (*c != '.')
            digits += *c;
    const int exponent = std::atoi(e + 1);
    // The power of ten of the last printed digit. 1.5 with 15 digits prints as
    // 1.50000000000000e+00, so power is -14 and the digits are read at scale 14.
    const int power = exponent - (significantDigits - 1);
    if (power >= 0)
    {
        // The cap keeps values such as 1e300 from overflowing the 256-bit integer. It does not
        // change the outcome: a nonzero leading digit followed by 40 zeros is far above 2^96, so
        // Normalize still rejects it.
        digits.append(size_t(std::min(power, 40)), '0');
        return FromDigits(digits, 0, negative, out);
    }
    if (-power <= kMaxScale)
        return FromDigits(digits, -power, negative, out);
    // Fewer digits than asked for remain within 28 decimals: round the value itself there.
    std::snprintf(text, sizeof(text), "%.*f", kMaxScale, magnitude);
    digits.clear();
    for (const char* c = text; *c; ++c)
        if (*c != '.')
            digits += *c;
    return FromDigits(digits, kMaxScale, negative, out);
}

std::string corlib_decimal_to_string(const CorlibDecimal& value, const std::string& decimalSeparator)
{
    std::string digits = Digits(MantissaOf(value));
    const int scale = ScaleOf(value);
    // Pads with zeros so that at least one digit stands before the separator: mantissa 5 at scale
    // 3 becomes 0005 and then 0.005. Trailing zeros of the scale are kept, so 1.50 prints as 1.50.
    if (int(digits.size()) <= scale)
        digits.insert(0, size_t(scale + 1 - int(digits.size())), '0');
    if (scale > 0)
        digits.insert(digits.size() - size_t(scale), decimalSeparator);
    if (NegativeOf(value) && !MantissaOf(value).IsZero())
        digits.insert(0, "-");
    return digits;
}

// Goes through text because from_chars returns the double nearest to the written value, while
// dividing a converted mantissa by a power of ten could round more than once. from_chars accepts
// only '.' as decimal point, whatever the locale, so the default separator has to be '.'.
double corlib_decimal_to_double(const CorlibDecimal& value)
{
    const std::string text = corlib_decimal_to_string(value);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

int corlib_decimal_compare(const CorlibDecimal& a, const CorlibDecimal& b)
{
    Big ma = MantissaOf(a), mb = MantissaOf(b);
    // A negative zero counts as non-negative, so -0 equals 0.
    const bool na = NegativeOf(a) && !ma.IsZero(), nb = NegativeOf(b) && !mb.IsZero();
    if (na != nb)
        return na ? -1 : 1;
    // Scaling up to the larger scale is exact and makes the mantissas comparable: 1.0 and 1.00
    // both become 100. A 96-bit mantissa times 10^28 needs about 190 bits and fits.
    const int scale = std::max(ScaleOf(a), ScaleOf(b));
    ma.Pow10(scale - ScaleOf(a));
    mb.Pow10(scale - ScaleOf(b));
    const int c = Compare(ma, mb);
    // With two negative values the larger magnitude is the smaller number, so the result is
    // reversed.
    return na ? -c : c;
}

// Adds magnitudes when the signs agree; otherwise subtracts the smaller from the larger and takes
// the larger one's sign. 1.5 + -2.25 becomes 150 and 225 at scale 2, giving 75 with the sign of b:
// -0.75. The result keeps the larger scale unless Normalize has to drop digits.
bool corlib_decimal_add(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out)
{
    Big ma = MantissaOf(a), mb = MantissaOf(b);
    const int scale = std::max(ScaleOf(a), ScaleOf(b));
    ma.Pow10(scale - ScaleOf(a));
    mb.Pow10(scale - ScaleOf(b));
    const bool na = NegativeOf(a), nb = NegativeOf(b);
    if (na == nb)
        return Normalize(Add(ma, mb), scale, na, out);
    if (Compare(ma, mb) >= 0)
        return Normalize(Sub(ma, mb), scale, na, out);
    return Normalize(Sub(mb, ma), scale, nb, out);
}

bool corlib_decimal_subtract(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out)
{
    CorlibDecimal negated = b;
    negated.flags ^= 0x80000000u;
    return corlib_decimal_add(a, negated, out);
}

bool corlib_decimal_multiply(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out)
{
    // The scales add up, to as much as 56 for two operands at scale 28. Normalize brings that back
    // to 28 and clears the sign of a zero product.
    return Normalize(Mul(MantissaOf(a), MantissaOf(b)), ScaleOf(a) + ScaleOf(b), NegativeOf(a) != NegativeOf(b), out);
}

// The exact quotient at the smallest scale (from the scales' difference up)
// that holds it; otherwise rounded at the largest scale that fits 96 bits.
bool corlib_decimal_divide(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out, bool* divideByZero)
{
    *divideByZero = false;
    const Big mb = MantissaOf(b);
    if (mb.IsZero())
    {
        *divideByZero = true;
        return false;
    }
    const bool negative = NegativeOf(a) != NegativeOf(b);
    Big n = MantissaOf(a);
    int scale = ScaleOf(a) - ScaleOf(b);
    if (scale < 0)
    {
        // A negative scale cannot be stored, so the dividend is enlarged instead: 6 / 0.25 starts
        // as 600 / 25 at scale 0.
        n.Pow10(-scale);
        scale = 0;
    }
    Big q, r, previousQ, previousR;
    // Each round multiplies the dividend by ten and so adds one decimal. 1 / 8 gives 0, 1, 12 and
    // then 125 with remainder 0 at scale 3, which is 0.125.
    for (int t = scale;; ++t, n.MulSmall(10))
    {
        DivMod(n, mb, &q, &r);
        const bool last = !q.Fits96() || t == kMaxScale;
        if (!q.Fits96())
        {
            // Even the first quotient is too large, and there is no earlier one to fall back on:
            // overflow.
            if (t == scale)
                return false;
            // One decimal too many. Quotient, remainder and t step back together to the last round
            // that fitted; rounding below needs the remainder belonging to that quotient.
            q = previousQ, r = previousR;
            --t;
        }
        if (r.IsZero())
            return Normalize(q, t, negative, out);
        if (last)
        {
            // Comparing twice the remainder with the divisor decides the half without fractions. 2
            // / 3 at scale 28 leaves remainder 2, and 4 > 3 rounds the last 6 up to 7.
            Big twice = Add(r, r);
            const int c = Compare(twice, mb);
            if (c > 0 || (c == 0 && q.Odd()))
                q.AddSmall(1);
            return Normalize(q, t, negative, out);
        }
        previousQ = q, previousR = r;
    }
}

// Discards the fraction, truncating toward zero: -1.9 gives -1. Returns false and leaves *out
// unchanged when the integer part is outside the int64_t range.
bool corlib_decimal_to_int64(const CorlibDecimal& value, int64_t* out)
{
    Big m = MantissaOf(value);
    for (int i = 0; i < ScaleOf(value); ++i)
        m.DivSmall(10);
    if (m.w[2] != 0 || m.w[1] > 0x80000000u)
        return false;
    const uint64_t magnitude = (uint64_t(m.w[1]) << 32) | m.w[0];
    const bool negative = NegativeOf(value);
    // The negative range reaches one further, so a magnitude of 2^63 is accepted only with the
    // sign set and becomes INT64_MIN.
    if (magnitude > uint64_t(INT64_MAX) + (negative ? 1 : 0))
        return false;
    *out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

namespace
{
[[noreturn]] void RaiseOverflow()
{
    dravik_raise_exception(
        dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException", "Value was either too large or too small for a Decimal."));
}

// value must stay a reference. Callers pass the computing call and its output variable in one
// argument list, whose evaluation order is unspecified; a by-value parameter could be copied
// before the call fills it.
CorlibDecimal Checked(bool ok, const CorlibDecimal& value)
{
    if (!ok)
        RaiseOverflow();
    return value;
}

CorlibDecimal FromSingle(float value)
{
    CorlibDecimal d{};
    // Seven significant digits suit a float: 0.1f widens to roughly 0.100000001 and still becomes
    // 0.1. FromDouble uses 15 for the same reason.
    return Checked(corlib_decimal_from_double(double(value), 7, &d), d);
}
CorlibDecimal FromDouble(double value)
{
    CorlibDecimal d{};
    return Checked(corlib_decimal_from_double(value, 15, &d), d);
}
CorlibDecimal FromInt32(int32_t value)
{
    return corlib_decimal_from_int64(value);
}
CorlibDecimal FromInt64(int64_t value)
{
    return corlib_decimal_from_int64(value);
}
CorlibDecimal FromUInt64(uint64_t value)
{
    return corlib_decimal_from_uint64(value);
}

void CtorSingle(CorlibDecimal* self, float value)
{
    *self = FromSingle(value);
}
void CtorDouble(CorlibDecimal* self, double value)
{
    *self = FromDouble(value);
}
void CtorInt32(CorlibDecimal* self, int32_t value)
{
    *self = FromInt32(value);
}
void CtorInt64(CorlibDecimal* self, int64_t value)
{
    *self = FromInt64(value);
}
void CtorUInt64(CorlibDecimal* self, uint64_t value)
{
    *self = FromUInt64(value);
}
void CtorParts(CorlibDecimal* self, int32_t lo, int32_t mid, int32_t hi, bool negative, uint8_t scale)
{
    // Enforces the scale limit on caller-supplied parts, since the alignment by powers of ten in
    // compare and add depends on it to stay within 256 bits. The sign is stored as given, even for
    // a zero mantissa.
    if (scale > kMaxScale)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("scale"));
    *self = CorlibDecimal{(uint32_t(scale) << 16) | (negative ? 0x80000000u : 0u), uint32_t(hi), uint32_t(lo), uint32_t(mid)};
}

double ToDouble(CorlibDecimal value)
{
    return corlib_decimal_to_double(value);
}
float ToSingle(CorlibDecimal value)
{
    return float(corlib_decimal_to_double(value));
}
int64_t ToInt64(CorlibDecimal value)
{
    int64_t result = 0;
    if (!corlib_decimal_to_int64(value, &result))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException", "Value was either too large or too small for an Int64."));
    return result;
}
int32_t ToInt32(CorlibDecimal value)
{
    int64_t result = 0;
    // result is meaningful only if the conversion succeeded, so that test comes first. The range
    // is checked after truncation, which lets 2147483647.9 convert to 2147483647.
    if (!corlib_decimal_to_int64(value, &result) || result < INT32_MIN || result > INT32_MAX)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException", "Value was either too large or too small for an Int32."));
    return int32_t(result);
}

CorlibDecimal DecimalAdd(CorlibDecimal a, CorlibDecimal b)
{
    CorlibDecimal r{};
    return Checked(corlib_decimal_add(a, b, &r), r);
}
CorlibDecimal DecimalSubtract(CorlibDecimal a, CorlibDecimal b)
{
    CorlibDecimal r{};
    return Checked(corlib_decimal_subtract(a, b, &r), r);
}
CorlibDecimal DecimalMultiply(CorlibDecimal a, CorlibDecimal b)
{
    CorlibDecimal r{};
    return Checked(corlib_decimal_multiply(a, b, &r), r);
}
CorlibDecimal DecimalDivide(CorlibDecimal a, CorlibDecimal b)
{
    CorlibDecimal r{};
    bool byZero = false;
    const bool ok = corlib_decimal_divide(a, b, &r, &byZero);
    // Division by zero also returns false, so it has to be raised before Checked would report it
    // as an overflow.
    if (byZero)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "DivideByZeroException", "Attempted to divide by zero."));
    return Checked(ok, r);
}
CorlibDecimal DecimalNegate(CorlibDecimal a)
{
    // Flips the sign of zero too. Comparison, printing and Normalize ignore the sign of a zero
    // mantissa, so this is not visible through them.
    a.flags ^= 0x80000000u;
    return a;
}
int32_t DecimalCompare(CorlibDecimal a, CorlibDecimal b)
{
    return corlib_decimal_compare(a, b);
}
bool DecimalEquality(CorlibDecimal a, CorlibDecimal b)
{
    return corlib_decimal_compare(a, b) == 0;
}
bool DecimalInequality(CorlibDecimal a, CorlibDecimal b)
{
    return corlib_decimal_compare(a, b) != 0;
}
bool DecimalLess(CorlibDecimal a, CorlibDecimal b)
{
    return corlib_decimal_compare(a, b) < 0;
}
bool DecimalLessOrEqual(CorlibDecimal a, CorlibDecimal b)
{
    return corlib_decimal_compare(a, b) <= 0;
}
bool DecimalGreater(CorlibDecimal a, CorlibDecimal b)
{
    return corlib_decimal_compare(a, b) > 0;
}
bool DecimalGreaterOrEqual(CorlibDecimal a, CorlibDecimal b)
{
    return corlib_decimal_compare(a, b) >= 0;
}

DravikClass* DecimalClass()
{
    return dravik_class_from_name(dravik_get_corlib(), "System", "Decimal");
}

int32_t CompareToDecimal(CorlibDecimal* self, CorlibDecimal other)
{
    return corlib_decimal_compare(*self, other);
}
int32_t CompareToObject(CorlibDecimal* self, DravikObject* other)
{
    // Any value sorts after null.
    if (other == nullptr)
        return 1;
    // The class must be checked before unboxing, because the unboxed pointer is read as a
    // CorlibDecimal without further checks.
    if (dravik_object_get_class(other) != DecimalClass())
        dravik_raise_exception(dravik_get_exception_argument("value", "Object must be of type Decimal."));
    return corlib_decimal_compare(*self, *static_cast<CorlibDecimal*>(dravik_object_unbox(other)));
}
bool EqualsDecimal(CorlibDecimal* self, CorlibDecimal other)
{
    return corlib_decimal_compare(*self, other) == 0;
}
bool EqualsObject(CorlibDecimal* self, DravikObject* other)
{
    return other != nullptr && dravik_object_get_class(other) == DecimalClass() &&
           corlib_decimal_compare(*self, *static_cast<CorlibDecimal*>(dravik_object_unbox(other))) == 0;
}
// Equal values hash alike whatever their scale: the hash of the nearest double.
int32_t DecimalHash(CorlibDecimal* self)
{
    double value = corlib_decimal_to_double(*self);
    // 0.0 and -0.0 compare equal but differ in their bits; the assignment gives both the same
    // hash.
    if (value == 0)
        value = 0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
}
DravikString* DecimalToString(CorlibDecimal* self)
{
    return dravik_string_new(corlib_decimal_to_string(*self, corlib_number_separator(nullptr)).c_str());
}
DravikString* DecimalToStringProvider(CorlibDecimal* self, DravikObject* provider)
{
    return dravik_string_new(corlib_decimal_to_string(*self, corlib_number_separator(provider)).c_str());
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kOverride = kPublic | kDravikMethodVirtual;
constexpr uint32_t kStatic = kPublic | kDravikMethodStatic;
constexpr uint32_t kOperator = kStatic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
constexpr const char* kTwo = "System.Decimal,System.Decimal";

// Offsets come from offsetof, so the managed fields follow the native struct if its layout
// changes.
const DravikFieldDefinition kDecimalFields[] = {
    {"flags", "System.Int32", offsetof(CorlibDecimal, flags), kDravikFieldPrivate},
    {"hi", "System.Int32", offsetof(CorlibDecimal, hi), kDravikFieldPrivate},
    {"lo", "System.Int32", offsetof(CorlibDecimal, lo), kDravikFieldPrivate},
    {"mid", "System.Int32", offsetof(CorlibDecimal, mid), kDravikFieldPrivate},
};
// Each row gives name, return type, parameter types, flags and thunk. The type strings are written
// separately from the C++ signatures and must be kept in step with them by hand. Functions taking
// a self pointer use DravikInstanceThunkFor, static ones DravikThunkFor. Named methods and
// operators share one function, so Add and op_Addition cannot drift apart.
const DravikMethodDefinition kDecimalMethods[] = {
    {".ctor", "System.Void", "System.Int32", kCtor, DravikInstanceThunkFor<&CtorInt32>},
    {".ctor", "System.Void", "System.Int64", kCtor, DravikInstanceThunkFor<&CtorInt64>},
    {".ctor", "System.Void", "System.UInt64", kCtor, DravikInstanceThunkFor<&CtorUInt64>},
    {".ctor", "System.Void", "System.Single", kCtor, DravikInstanceThunkFor<&CtorSingle>},
    {".ctor", "System.Void", "System.Double", kCtor, DravikInstanceThunkFor<&CtorDouble>},
    {".ctor", "System.Void", "System.Int32,System.Int32,System.Int32,System.Boolean,System.Byte", kCtor, DravikInstanceThunkFor<&CtorParts>},
    {"op_Implicit", "System.Decimal", "System.Int32", kOperator, DravikThunkFor<&FromInt32>},
    {"op_Implicit", "System.Decimal", "System.Int64", kOperator, DravikThunkFor<&FromInt64>},
    {"op_Implicit", "System.Decimal", "System.UInt64", kOperator, DravikThunkFor<&FromUInt64>},
    {"op_Explicit", "System.Decimal", "System.Single", kOperator, DravikThunkFor<&FromSingle>},
    {"op_Explicit", "System.Decimal", "System.Double", kOperator, DravikThunkFor<&FromDouble>},
    {"op_Explicit", "System.Double", "System.Decimal", kOperator, DravikThunkFor<&ToDouble>},
    {"ToDouble", "System.Double", "System.Decimal", kStatic, DravikThunkFor<&ToDouble>},
    {"ToSingle", "System.Single", "System.Decimal", kStatic, DravikThunkFor<&ToSingle>},
    {"ToInt32", "System.Int32", "System.Decimal", kStatic, DravikThunkFor<&ToInt32>},
    {"ToInt64", "System.Int64", "System.Decimal", kStatic, DravikThunkFor<&ToInt64>},
    {"Add", "System.Decimal", kTwo, kStatic, DravikThunkFor<&DecimalAdd>},
    {"Subtract", "System.Decimal", kTwo, kStatic, DravikThunkFor<&DecimalSubtract>},
    {"Multiply", "System.Decimal", kTwo, kStatic, DravikThunkFor<&DecimalMultiply>},
    {"Divide", "System.Decimal", kTwo, kStatic, DravikThunkFor<&DecimalDivide>},
    {"Negate", "System.Decimal", "System.Decimal", kStatic, DravikThunkFor<&DecimalNegate>},
    {"Compare", "System.Int32", kTwo, kStatic, DravikThunkFor<&DecimalCompare>},
    {"op_Addition", "System.Decimal", kTwo, kOperator, DravikThunkFor<&DecimalAdd>},
    {"op_Subtraction", "System.Decimal", kTwo, kOperator, DravikThunkFor<&DecimalSubtract>},
    {"op_Multiply", "System.Decimal", kTwo, kOperator, DravikThunkFor<&DecimalMultiply>},
    {"op_Division", "System.Decimal", kTwo, kOperator, DravikThunkFor<&DecimalDivide>},
    {"op_UnaryNegation", "System.Decimal", "System.Decimal", kOperator, DravikThunkFor<&DecimalNegate>},
    {"op_Equality", "System.Boolean", kTwo, kOperator, DravikThunkFor<&DecimalEquality>},
    {"op_Inequality", "System.Boolean", kTwo, kOperator, DravikThunkFor<&DecimalInequality>},
    {"op_LessThan", "System.Boolean", kTwo, kOperator, DravikThunkFor<&DecimalLess>},
    {"op_LessThanOrEqual", "System.Boolean", kTwo, kOperator, DravikThunkFor<&DecimalLessOrEqual>},
    {"op_GreaterThan", "System.Boolean", kTwo, kOperator, DravikThunkFor<&DecimalGreater>},
    {"op_GreaterThanOrEqual", "System.Boolean", kTwo, kOperator, DravikThunkFor<&DecimalGreaterOrEqual>},
    {"CompareTo", "System.Int32", "System.Decimal", kPublic, DravikInstanceThunkFor<&CompareToDecimal>},
    {"CompareTo", "System.Int32", "System.Object", kPublic, DravikInstanceThunkFor<&CompareToObject>},
    {"Equals", "System.Boolean", "System.Decimal", kPublic, DravikInstanceThunkFor<&EqualsDecimal>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&EqualsObject>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&DecimalHash>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&DecimalToString>},
    {"ToString", "System.String", "System.IFormatProvider", kPublic, DravikInstanceThunkFor<&DecimalToStringProvider>},
};
const DravikClassDefinition kDecimalClasses[] = {
    {"System", "Decimal", "System.ValueType", kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable, sizeof(CorlibDecimal),
     kDecimalFields, kDecimalMethods},
};
} // namespace

void corlib_register_decimal(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kDecimalClasses);
}
