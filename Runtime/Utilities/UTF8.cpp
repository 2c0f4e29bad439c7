#include "Runtime/Utilities/UTF8.h"

namespace
{
const char trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

const UTF32 offsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

const UTF8 firstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegalUTF32 = 0x10FFFF;
constexpr UTF32 kSurHighStart = 0xD800;
constexpr UTF32 kSurHighEnd = 0xDBFF;
constexpr UTF32 kSurLowStart = 0xDC00;
constexpr UTF32 kSurLowEnd = 0xDFFF;

// Checks the sequence at source (bounds and legality) and decodes it.
// On anything but conversionOK, source is left untouched.
ConversionResult DecodeUTF8Sequence(const UTF8*& source, const UTF8* sourceEnd, UTF32& ch)
{
    const int extra = trailingBytesForUTF8[*source];
    if (extra >= sourceEnd - source)
        return sourceExhausted;
    if (!isLegalUTF8(source, extra + 1))
        return sourceIllegal;
    ch = 0;
    for (int i = 0; i < extra; ++i)
        ch = (ch + *source++) << 6;
    ch += *source++;
    ch -= offsetsFromUTF8[extra];
    return conversionOK;
}
}

bool isLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    const UTF8* srcptr = source + length;
    UTF8 a;
    switch (length)
    {
        case 4:
            if ((a = *--srcptr) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 3:
            if ((a = *--srcptr) < 0x80 || a > 0xBF)
                return false;
            [[fallthrough]];
        case 2:
            if ((a = *--srcptr) < 0x80 || a > 0xBF)
                return false;
            switch (*source)
            {
                case 0xE0: if (a < 0xA0) return false; break;
                case 0xED: if (a >= 0xA0) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a >= 0x90) return false; break;
                default: break;
            }
            [[fallthrough]];
        case 1:
            if (*source >= 0x80 && *source < 0xC2)
                return false;
    }
    return *source <= 0xF4;
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        // Every sequence yields exactly one unit; a full target stops before decoding.
        if (target >= targetEnd)
        {
            result = targetExhausted;
            break;
        }
        const UTF8* lead = source;
        UTF32 ch;
        result = DecodeUTF8Sequence(source, sourceEnd, ch);
        if (result != conversionOK)
            break;
        if (ch <= kMaxBmp && (ch < kSurHighStart || ch > kSurLowEnd))
        {
            *target++ = static_cast<UTF16>(ch);
        }
        else if (ch > kMaxBmp && ch <= kMaxLegalUTF32)
        {
            *target++ = static_cast<UTF16>(kReplacementChar);
        }
        else if (flags == strictConversion)
        {
            source = lead;
            result = sourceIllegal;
            break;
        }
        else
        {
            *target++ = static_cast<UTF16>(kReplacementChar);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd)
    {
        if (target >= targetEnd)
        {
            result = targetExhausted;
            break;
        }
        UTF32 ch;
        result = DecodeUTF8Sequence(source, sourceEnd, ch);
        if (result != conversionOK)
            break;
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        const UTF16* unitStart = source;
        UTF32 ch = *source++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd)
        {
            if (source < sourceEnd)
            {
                const UTF32 ch2 = *source;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd)
                {
                    ch = ((ch - kSurHighStart) << 10) + (ch2 - kSurLowStart) + 0x10000;
                    ++source;
                }
                else if (flags == strictConversion)
                {
                    source = unitStart;
                    result = sourceIllegal;
                    break;
                }
            }
        }
        else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd)
        {
            source = unitStart;
            result = sourceIllegal;
            break;
        }

        int bytesToWrite = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytesToWrite)
        {
            source = unitStart;
            result = targetExhausted;
            break;
        }
        target += bytesToWrite;
        switch (bytesToWrite)
        {
            case 4: *--target = static_cast<UTF8>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 3: *--target = static_cast<UTF8>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 2: *--target = static_cast<UTF8>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 1: *--target = static_cast<UTF8>(ch | firstByteMark[bytesToWrite]);
        }
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8toUTF16(const char* bytes, int length, UTF16* units, int& outCount)
{
    const UTF8* source = reinterpret_cast<const UTF8*>(bytes);
    UTF16* target = units;
    ConversionResult result = ConvertUTF8toUTF16(&source, source + length, &target, units + length, lenientConversion);
    if (result == sourceIllegal)
    {
        outCount = 0;
        return false;
    }
    outCount = static_cast<int>(target - units);
    return true;
}

bool ConvertUTF16toUTF8(const UTF16* units, int count, char* bytes, int& outLength)
{
    const UTF16* source = units;
    UTF8* start = reinterpret_cast<UTF8*>(bytes);
    UTF8* target = start;
    ConversionResult result = ConvertUTF16toUTF8(&source, source + count, &target, start + 4 * count, lenientConversion);
    if (result == sourceIllegal)
    {
        outLength = 0;
        return false;
    }
    outLength = static_cast<int>(target - start);
    return true;
}

bool ConvertUTF8toUTF32(const char* bytes, int length, UTF32* codePoints, int& outCount)
{
    const UTF8* source = reinterpret_cast<const UTF8*>(bytes);
    UTF32* target = codePoints;
    ConversionResult result =
        ConvertUTF8toUTF32(&source, source + length, &target, codePoints + length, lenientConversion);
    if (result == sourceIllegal)
    {
        outCount = 0;
        return false;
    }
    outCount = static_cast<int>(target - codePoints);
    return true;
}

bool ConvertUTF8toUTF32(const core::string& text, dynamic_array<unsigned int>& codePoints)
{
    codePoints.resize_uninitialized(text.size());
    int count = 0;
    const bool ok = ConvertUTF8toUTF32(text.data(), static_cast<int>(text.size()), codePoints.data(), count);
    codePoints.resize_uninitialized(static_cast<size_t>(count));
    return ok;
}
