/*
 * Hashes byte ranges and names one byte at a time through a shared lookup table, which is made
 * ready at the start of each hash.
 */
#include "Runtime/jorvel/crc32.h"

#include <cstring>

namespace jorvel
{
uint32_t crc32(const void* bytes, size_t count)
{
    crc32_table::init_table();
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        c = crc32_table::table[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return ~c;
}

uint32_t crc32(const char* text)
{
    return text == nullptr ? crc32("", 0) : crc32(text, std::strlen(text));
}

} // namespace jorvel
