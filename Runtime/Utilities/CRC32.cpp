/*
 * Computes a running CRC one byte at a time from a table built at compile time.
 */
#include "Runtime/Utilities/CRC32.h"

#include <array>

namespace
{
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        // Eight shifts carry one byte through the polynomial; entry 128 shifts down to 1 and ends
        // as 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
}

// No inversion happens here, so data may be fed in consecutive pieces.
uint32_t CRCFeed(uint32_t crc, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
