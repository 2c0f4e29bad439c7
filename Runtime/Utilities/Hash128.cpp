/*
 * Writes a hash as hex text, two digits per byte.
 */
#include "Runtime/Utilities/Hash128.h"

core::string Hash128ToString(const Hash128& hash)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[hash.hashData.bytes[i] >> 4];
        text[2 * i + 1] = kDigits[hash.hashData.bytes[i] & 0xF];
    }
    // The array has no terminating null, so the length is passed.
    return core::string(text, sizeof(text));
}
