#pragma once
// Byte-order swaps of stored values of 1, 2, 4 or 8 bytes.

#include <cstdint>
#include <cstring>

inline uint16_t SwapEndianBytes16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t SwapEndianBytes32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t SwapEndianBytes64(uint64_t v) { return __builtin_bswap64(v); }

// Swaps any trivially copyable value of 2, 4 or 8 bytes in place; one-byte values stay.
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "no swap for this width");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = SwapEndianBytes16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = SwapEndianBytes32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = SwapEndianBytes64(v);
        std::memcpy(&value, &v, 8);
    }
}
