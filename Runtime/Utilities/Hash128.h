#pragma once
// 128-bit hash value: 16 bytes, also read as two 64-bit halves (the seeds and
// results of SpookyHash) or four 32-bit words.

#include "Runtime/Core/String.h"

#include <cstdint>
#include <cstring>

struct Hash128
{
    union
    {
        uint8_t bytes[16];
        uint64_t u64[2];
        uint32_t u32[4];
    } hashData;

    Hash128() { Reset(); }
    Hash128(uint64_t half0, uint64_t half1)
    {
        hashData.u64[0] = half0;
        hashData.u64[1] = half1;
    }

    void Reset() { std::memset(hashData.bytes, 0, sizeof(hashData.bytes)); }
    bool IsValid() const { return (hashData.u64[0] | hashData.u64[1]) != 0; }
    // XOR of the four words, for use as a small hash key.
    uint32_t PackToUInt32() const { return hashData.u32[0] ^ hashData.u32[1] ^ hashData.u32[2] ^ hashData.u32[3]; }

    bool operator==(const Hash128& o) const { return hashData.u64[0] == o.hashData.u64[0] && hashData.u64[1] == o.hashData.u64[1]; }
    bool operator!=(const Hash128& o) const { return !(*this == o); }
    bool operator<(const Hash128& o) const
    {
        return hashData.u64[0] != o.hashData.u64[0] ? hashData.u64[0] < o.hashData.u64[0] : hashData.u64[1] < o.hashData.u64[1];
    }
};

// 32 lower-case hex digits: the bytes in storage order, high digit first.
core::string Hash128ToString(const Hash128& hash);
