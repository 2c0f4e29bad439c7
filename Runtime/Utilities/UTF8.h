#pragma once
// Conversions between UTF-8 (the engine's string encoding), UTF-16 (script
// strings and the text renderer, which keeps no surrogate pairs) and UTF-32.
// The cursor forms leave both cursors where they stopped.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

typedef uint8_t UTF8;
typedef uint16_t UTF16;
typedef uint32_t UTF32;

enum ConversionResult : int32_t
{
    conversionOK = 0,
    sourceExhausted = 1, // source ends inside a sequence
    targetExhausted = 2,
    sourceIllegal = 3,
};

enum ConversionFlags : int32_t
{
    strictConversion = 0,
    lenientConversion = 1,
};

// Legal: no overlong forms, no surrogates, nothing above 0x10FFFF; length 1 to 4.
bool isLegalUTF8(const UTF8* source, int length);

// Code points above 0xFFFF become the single unit 0xFFFD in both modes.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
// Flags have no effect: every legal sequence is written as its code point.
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);
// A high surrogate that is the last unit is encoded alone in both modes.
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);

// Lenient convenience forms: false with a count of 0 when the source is illegal,
// else true with the number of elements written (a cut sequence at the end is
// dropped). No terminator. Room needed: one unit or code point per source byte,
// or 4 bytes per UTF-16 unit.
bool ConvertUTF8toUTF16(const char* bytes, int length, UTF16* units, int& outCount);
bool ConvertUTF16toUTF8(const UTF16* units, int count, char* bytes, int& outLength);
bool ConvertUTF8toUTF32(const char* bytes, int length, UTF32* codePoints, int& outCount);

// Sizes codePoints to the code points of text (lenient); false on illegal text.
bool ConvertUTF8toUTF32(const core::string& text, dynamic_array<unsigned int>& codePoints);
