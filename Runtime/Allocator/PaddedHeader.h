#pragma once
// The header in front of every VorlaDefaultAllocator block and every large
// DynamicHeapAllocator block: P padding bytes (0xAA, the last 4 holding P),
// then one word holding size << 1 with bit 0 set when P is not zero.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace PaddedHeader
{
// The system block for a request: size + alignment + 7 bytes.
inline size_t SystemSize(size_t size, size_t alignment) { return size + alignment + 7; }

inline size_t PaddingFor(const void* systemBlock, size_t alignment)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(systemBlock) + 8;
    uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t(alignment) - 1);
    return size_t(aligned - start);
}

// Writes the header into the system block and returns the caller's pointer.
inline void* Write(void* systemBlock, size_t size, size_t alignment)
{
    size_t pad = PaddingFor(systemBlock, alignment);
    char* base = static_cast<char*>(systemBlock);
    char* user = base + pad + 8;
    if (__builtin_expect(pad == 8, 1))
    {
        // The usual case (16-byte alignment on a 16-byte aligned system
        // block): four 0xAA bytes and P, without a call to memset.
        const uint32_t fill[2] = {0xAAAAAAAAu, 8u};
        std::memcpy(base, fill, 8);
    }
    else if (pad != 0)
    {
        std::memset(base, 0xAA, pad);
        uint32_t p32 = uint32_t(pad);
        std::memcpy(user - 12, &p32, 4);
    }
    uint64_t word = (uint64_t(size) << 1) | (pad != 0 ? 1u : 0u);
    std::memcpy(user - 8, &word, 8);
    return user;
}

inline size_t Size(const void* user)
{
    uint64_t word;
    std::memcpy(&word, static_cast<const char*>(user) - 8, 8);
    return size_t(word >> 1);
}

inline size_t Padding(const void* user)
{
    uint64_t word;
    std::memcpy(&word, static_cast<const char*>(user) - 8, 8);
    if ((word & 1) == 0)
        return 0;
    uint32_t p32;
    std::memcpy(&p32, static_cast<const char*>(user) - 12, 4);
    return p32;
}

// The usual header (P = 8) is taken on a predicted branch rather than as a
// value: the free that follows then starts while the header's line (often
// cold by the time a block is freed) is still on its way, instead of waiting
// for it to compute the address.
inline void* SystemBlock(void* user)
{
    char* u = static_cast<char*>(user);
    uint64_t word;
    std::memcpy(&word, u - 8, 8);
    if (__builtin_expect((word & 1) == 0, 0))
        return u - 8;
    uint32_t p32;
    std::memcpy(&p32, u - 12, 4);
    if (__builtin_expect(p32 == 8, 1))
        return u - 16;
    char* block = u - 8 - p32;
    // Kept apart from the branch above, which the compiler would otherwise
    // fold into the same subtraction.
    asm("" : "+r"(block));
    return block;
}
} // namespace PaddedHeader
