#include "Runtime/Utilities/Word.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
inline unsigned char Fold(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
}

bool BeginsWith(const char* s, const char* prefix)
{
    for (; *prefix; ++s, ++prefix)
        if (*s != *prefix)
            return false;
    return true;
}

bool BeginsWith(const core::string& s, const char* prefix)
{
    return BeginsWith(s.c_str(), prefix);
}

bool BeginsWithCaseInsensitive(const char* s, const char* prefix)
{
    for (; *prefix; ++s, ++prefix)
        if (Fold(*s) != Fold(*prefix))
            return false;
    return true;
}

bool EndsWith(const char* s, size_t sLength, const char* suffix, size_t suffixLength)
{
    return sLength >= suffixLength && std::memcmp(s + sLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWith(const core::string& s, const char* suffix)
{
    return EndsWith(s.data(), s.size(), suffix, std::strlen(suffix));
}

bool EndsWithCaseInsensitive(const char* s, size_t sLength, const char* suffix, size_t suffixLength)
{
    return sLength >= suffixLength && StrNICmp(s + sLength - suffixLength, suffix, suffixLength) == 0;
}

int StrCmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = Fold(*a), cb = Fold(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

int StrNCmp(const char* a, const char* b, size_t n)
{
    for (; n > 0; --n, ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (; n > 0; --n, ++a, ++b)
    {
        unsigned char ca = Fold(*a), cb = Fold(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

const char* StrStr(const char* text, const char* pattern)
{
    return std::strstr(text, pattern);
}

bool IsUtf16InAsciiRange(const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

core::string Append(const char* a, const char* b)
{
    const size_t la = std::strlen(a), lb = std::strlen(b);
    core::string result;
    result.reserve(la + lb);
    result.append(a, la);
    result.append(b, lb);
    return result;
}

core::string Append(const core::string& a, const char* b)
{
    const size_t lb = std::strlen(b);
    core::string result;
    result.reserve(a.size() + lb);
    result.append(a);
    result.append(b, lb);
    return result;
}

core::string ConcatWithSeparator(const core::string& a, const char* separator, const core::string& b)
{
    core::string result(a, kMemTempAlloc);
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

core::string Trim(const core::string& text, const char* characters)
{
    const size_t first = text.find_first_not_of(characters);
    if (first == core::string::npos)
        return core::string();
    const size_t last = text.find_last_not_of(characters);
    return core::string(text.data() + first, last - first + 1);
}

core::string ToLower(const core::string& text)
{
    core::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void Split(const core::string& text, char separator, std::vector<core::string>& out, int maxCount)
{
    size_t start = 0;
    const bool limited = maxCount > 0;
    if (maxCount != 1)
    {
        for (;;)
        {
            const size_t found = text.find(separator, start);
            if (found == core::string::npos)
                break;
            if (found > start)
            {
                out.emplace_back(text.data() + start, found - start);
                if (limited)
                    --maxCount;
            }
            start = found + 1;
            if (limited && maxCount == 1)
                break;
        }
    }
    if (start < text.size())
        out.emplace_back(text.data() + start, text.size() - start);
}

namespace
{
template<class T>
core::string PrintNumber(const char* format, T value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return core::string(buffer);
}
}

core::string IntToString(int32_t value) { return PrintNumber("%i", value); }
core::string UnsignedIntToString(uint32_t value) { return PrintNumber("%u", value); }
core::string Int64ToString(int64_t value) { return PrintNumber("%lli", static_cast<long long>(value)); }
core::string UnsignedInt64ToString(uint64_t value) { return PrintNumber("%llu", static_cast<unsigned long long>(value)); }
core::string DoubleToString(double value) { return PrintNumber("%f", value); }

core::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormat(format, args);
    va_end(args);
    return result;
}

core::string VFormat(const char* format, va_list args)
{
    char buffer[10240];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return core::string(buffer);
}

int VFormatBuffer(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = VFormatBuffer(buffer, size, format, args);
    va_end(args);
    return result;
}

int VFormatBuffer(char* buffer, int size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
}

namespace
{
// One pass of the ordered substitution; with out null it only counts.
size_t SubstituteOrdered(const char* format, const FormatOrderedData& data, char* out)
{
    size_t n = 0;
    auto put = [&](const char* text, size_t length) {
        if (out)
            std::memcpy(out + n, text, length);
        n += length;
    };
    const char* p = format;
    while (*p)
    {
        if (p[0] == '{' && p[1] == '{')
        {
            put("{", 1);
            p += 2;
            continue;
        }
        if (p[0] == '}' && p[1] == '}')
        {
            put("}", 1);
            p += 2;
            continue;
        }
        if (*p != '{')
        {
            put(p, 1);
            ++p;
            continue;
        }
        const char* close = std::strchr(p, '}');
        const char* end = close ? close : p + std::strlen(p);
        const char next = p[1];
        if (next >= '0' && next <= '9')
        {
            const int index = next - '0';
            if (index < data.count)
            {
                put(data.arguments[index], data.lengths[index]);
            }
            else
            {
                put(p, static_cast<size_t>(end - p));
                put("}", 1);
            }
        }
        p = close ? close + 1 : end;
    }
    return n;
}
}

core::string FormatOrdered(const char* format, ...)
{
    FormatOrderedData data;
    data.count = 0;
    va_list args;
    va_start(args, format);
    while (data.count < FormatOrderedData::kMaxArguments)
    {
        const char* argument = va_arg(args, const char*);
        if (argument == nullptr)
            break;
        data.arguments[data.count] = argument;
        data.lengths[data.count] = std::strlen(argument);
        ++data.count;
    }
    va_end(args);

    if (data.count == 0)
        return core::string(format);

    data.outputSize = SubstituteOrdered(format, data, nullptr) + 1;
    constexpr size_t kStackLimit = 2000;
    char stackBuffer[kStackLimit];
    char* buffer = data.outputSize >= kStackLimit
        ? static_cast<char*>(VORLA_MALLOC(kMemTempAlloc, data.outputSize))
        : stackBuffer;
    const size_t length = SubstituteOrdered(format, data, buffer);
    buffer[length] = '\0';
    core::string result(buffer, length);
    if (buffer != stackBuffer)
        VORLA_FREE(kMemTempAlloc, buffer);
    return result;
}

int FormatBytes(int64_t size, char* buffer, size_t bufferSize)
{
    // Each unit takes over at half of the next one; the MB and GB values are
    // truncated by the integer division before the last step.
    if (size < 0)
        return std::snprintf(buffer, bufferSize, "Unknown");
    if (size < 512)
        return std::snprintf(buffer, bufferSize, "%lld B", static_cast<long long>(size));
    if (size < 512 * 1024)
        return std::snprintf(buffer, bufferSize, "%01.1f KB", static_cast<double>(size) / 1024.0);
    if (size < 512 * 1024 * 1024)
        return std::snprintf(buffer, bufferSize, "%01.1f MB", static_cast<double>(size / 1024) / 1024.0);
    return std::snprintf(buffer, bufferSize, "%01.2f GB", static_cast<double>(size / (1024 * 1024)) / 1024.0);
}

core::string FormatBytes(int64_t size)
{
    char buffer[64];
    FormatBytes(size, buffer, sizeof(buffer));
    return core::string(buffer);
}

int32_t StringToInt(const char* s)
{
    return static_cast<int32_t>(std::atol(s));
}

uint64_t StringToUInt64(const char* s)
{
    return std::strtoull(s, nullptr, 10);
}

float SimpleStringToFloat(const char* s, int* consumed)
{
    const char* p = s;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10.0 + (*p - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
        }
    }
    if (consumed)
        *consumed = static_cast<int>(p - s);
    return static_cast<float>(negative ? -value : value);
}

namespace
{
inline int HexDigitValue(char c)
{
    if (c < ':')
        return c - 48;
    if (c <= 'Z')
        return c - 55;
    return c - 87;
}
}

void HexStringToBytes(const char* hex, size_t byteCount, void* out)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<uint8_t>(16 * HexDigitValue(hex[2 * i]) + HexDigitValue(hex[2 * i + 1]));
}

void BytesToHexString(const void* bytes, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
}
