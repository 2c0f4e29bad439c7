#pragma once
// String utilities shared by the whole engine. Case folding is ASCII only
// ('A'-'Z' onto 'a'-'z'). All functions are reentrant.

#include "Runtime/Core/String.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

bool BeginsWith(const char* s, const char* prefix);
bool BeginsWith(const core::string& s, const char* prefix);
bool BeginsWithCaseInsensitive(const char* s, const char* prefix);
bool EndsWith(const char* s, size_t sLength, const char* suffix, size_t suffixLength);
bool EndsWith(const core::string& s, const char* suffix);
bool EndsWithCaseInsensitive(const char* s, size_t sLength, const char* suffix, size_t suffixLength);

// Differences of the first differing (unsigned, for the I forms folded) bytes, or 0.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
int StrNCmp(const char* a, const char* b, size_t n);
int StrNICmp(const char* a, const char* b, size_t n);
const char* StrStr(const char* text, const char* pattern);

bool IsUtf16InAsciiRange(const uint16_t* units, size_t count);

core::string Append(const char* a, const char* b);
core::string Append(const core::string& a, const char* b);
// a + separator + b, the separator only when both are non-empty; temporary label.
core::string ConcatWithSeparator(const core::string& a, const char* separator, const core::string& b);
// The part between the first and the last character not in characters.
core::string Trim(const core::string& text, const char* characters);
// A copy with 'A'-'Z' folded onto 'a'-'z'.
core::string ToLower(const core::string& text);

// Appends the non-empty pieces between separators to out. maxCount >= 2 limits
// the pieces (the last keeps the rest, separators included), 1 gives the whole
// text as one piece, 0 or less means no limit.
void Split(const core::string& text, char separator, std::vector<core::string>& out, int maxCount = 0);

core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UnsignedInt64ToString(uint64_t value);
core::string DoubleToString(double value);

// printf-style into an engine string; output beyond 10239 characters is cut.
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormat(const char* format, va_list args);
// vsnprintf into a caller buffer; returns vsnprintf's result.
int VFormatBuffer(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatBuffer(char* buffer, int size, const char* format, va_list args);

// Up to 10 C-string arguments after format, ended by a null pointer.
// "{0}".."{9}" stand for them, "{{" and "}}" for braces; an index without an
// argument stays as written, "{" with anything else drops up to the next "}".
struct FormatOrderedData
{
    static constexpr int kMaxArguments = 10;
    const char* arguments[kMaxArguments];
    size_t lengths[kMaxArguments];
    int count;
    size_t outputSize; // length + 1, from the measuring pass
};
core::string FormatOrdered(const char* format, ...);

// Human-readable byte count ("511 B", "0.5 KB", "1.50 GB"; negative gives "Unknown").
core::string FormatBytes(int64_t size);
// The same into a caller buffer with a terminator, without allocating (the
// out-of-memory report uses it). Returns what snprintf returns.
int FormatBytes(int64_t size, char* buffer, size_t bufferSize);

// atol truncated to 32 bits.
int32_t StringToInt(const char* s);
uint64_t StringToUInt64(const char* s);
// Plain decimal only: sign, digits, optional '.' and digits; no exponent, no
// leading white space. consumed (may be null) gets the characters read.
float SimpleStringToFloat(const char* s, int* consumed = nullptr);

// Reads 2 * byteCount characters, high digit first. Validates nothing.
void HexStringToBytes(const char* hex, size_t byteCount, void* out);
// Writes 2 * count lower-case digits, no terminator.
void BytesToHexString(const void* bytes, size_t count, char* out);
