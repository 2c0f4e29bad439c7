#pragma once

// System.Decimal: a 96-bit integer, a sign and a power of ten 0..28 to divide
// it by. Results that need more digits than fit are rounded half to even;
// results too large for 96 bits are refused. Plain functions for native callers.

#include <cstdint>
#include <string>

// The value's layout: flags (scale in bits 16..23, sign in bit 31), then the
// high, low and middle 32 bits of the integer.
struct CorlibDecimal
{
    uint32_t flags;
    uint32_t hi;
    uint32_t lo;
    uint32_t mid;
};
static_assert(sizeof(CorlibDecimal) == 16);

CorlibDecimal corlib_decimal_from_int64(int64_t value);
CorlibDecimal corlib_decimal_from_uint64(uint64_t value);
// A binary float rounded to that many significant digits (7 for a 32-bit
// float, 15 for a 64-bit one) and to at most 28 decimals, trailing zeros
// after the point dropped. False for NaN, infinities and magnitudes of 2^96 and more.
bool corlib_decimal_from_double(double value, int significantDigits, CorlibDecimal* out);
// The nearest 64-bit float.
double corlib_decimal_to_double(const CorlibDecimal& value);
// "-123.4500": every digit of the scale, '.' or the given separator before them.
std::string corlib_decimal_to_string(const CorlibDecimal& value, const std::string& decimalSeparator = ".");
// -1, 0 or 1; scales do not matter (1.0 equals 1).
int corlib_decimal_compare(const CorlibDecimal& a, const CorlibDecimal& b);
// False on overflow (and for division by zero, with *divideByZero set).
bool corlib_decimal_add(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out);
bool corlib_decimal_subtract(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out);
bool corlib_decimal_multiply(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out);
bool corlib_decimal_divide(const CorlibDecimal& a, const CorlibDecimal& b, CorlibDecimal* out, bool* divideByZero);
// Truncated toward zero; false when it does not fit.
bool corlib_decimal_to_int64(const CorlibDecimal& value, int64_t* out);
