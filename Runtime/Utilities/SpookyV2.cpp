/*
 * Computes a 128-bit SpookyHash of a byte range. The two hash pointers carry the seeds in and the
 * results out, so both must be set before the call. Hash128 hands short messages to Short, which
 * works on four 64-bit variables; longer ones go block by block through Mix on twelve variables
 * and finish in End. The rotation counts and the order of steps define the hash, so changing them
 * changes the results and breaks comparison with stored hashes.
 */
#include "Runtime/Utilities/SpookyV2.h"

#include <cstring>

namespace
{
// k must lie in 1 to 63, since a shift by 64 is undefined.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// memcpy permits an unaligned address. The value is in the machine's byte order, so the hash
// depends on that order too.
inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Adds one block to the state, a word per step, with indices wrapping at 12. Step 0 adds data[0]
// to s[0] and changes s[2] and s[11]. Each step uses what earlier ones left, so they cannot be
// reordered.
inline void Mix(const uint64_t* data, uint64_t* s)
{
    static const int kRot[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    for (int i = 0; i < 12; ++i)
    {
        s[i] += data[i];
        s[(i + 2) % 12] ^= s[(i + 10) % 12];
        s[(i + 11) % 12] ^= s[i];
        s[i] = Rot64(s[i], kRot[i]);
        s[(i + 11) % 12] += s[(i + 1) % 12];
    }
}

inline void EndPartial(uint64_t* h)
{
    static const int kRot[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    for (int i = 0; i < 12; ++i)
    {
        h[(i + 11) % 12] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[(i + 11) % 12];
        h[(i + 1) % 12] = Rot64(h[(i + 1) % 12], kRot[i]);
    }
}

// Takes in the last block in place of Mix. Three passes of EndPartial then spread it through the
// state, of which the caller keeps only h[0] and h[1].
inline void End(const uint64_t* data, uint64_t* h)
{
    for (int i = 0; i < 12; ++i)
        h[i] += data[i];
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}
} // namespace

// Seeds go into a and b, the constant into c and d. For 50 bytes, one 32-byte round leaves 18; the
// half round takes 16 of them, and the switch adds the last 2.
void SpookyHash::Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    size_t remainder = length % 32;
    uint64_t a = *hash1, b = *hash2, c = kConst, d = kConst;

    // From 16 to 31 bytes the loop does not run, but the half round does.
    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            // Added after the mix, so these words are first stirred by the next ShortMix or by
            // ShortEnd.
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes and the length.
    d += (uint64_t)length << 56;
    // The first eight bytes left go into c and the rest into d. Cases fall through until a wider
    // load covers all the bytes below: 10 adds p[9] and p[8] to d, then loads p[0] to p[7] into c.
    switch (remainder)
    {
        // Lands in bits 48 to 55, just below the length in the top byte.
        case 15: d += (uint64_t)p[14] << 48; [[fallthrough]];
        case 14: d += (uint64_t)p[13] << 40; [[fallthrough]];
        case 13: d += (uint64_t)p[12] << 32; [[fallthrough]];
        case 12: d += Load32(p + 8); c += Load64(p); break;
        case 11: d += (uint64_t)p[10] << 16; [[fallthrough]];
        case 10: d += (uint64_t)p[9] << 8; [[fallthrough]];
        case 9: d += (uint64_t)p[8]; [[fallthrough]];
        case 8: c += Load64(p); break;
        case 7: c += (uint64_t)p[6] << 48; [[fallthrough]];
        case 6: c += (uint64_t)p[5] << 40; [[fallthrough]];
        case 5: c += (uint64_t)p[4] << 32; [[fallthrough]];
        case 4: c += Load32(p); break;
        case 3: c += (uint64_t)p[2] << 16; [[fallthrough]];
        case 2: c += (uint64_t)p[1] << 8; [[fallthrough]];
        case 1: c += (uint64_t)p[0]; break;
        case 0: c += kConst; d += kConst; break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kBufferSize)
    {
        Short(message, length, hash1, hash2);
        return;
    }

    uint64_t h[kNumVars];
    // The twelve variables repeat the pattern seed, seed, constant.
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kConst;

    const uint8_t* p = static_cast<const uint8_t*>(message);
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    uint64_t block[kNumVars];
    for (; p < end; p += kBlockSize)
    {
        // Copied to aligned words, as the message may start at any address.
        std::memcpy(block, p, kBlockSize);
        Mix(block, h);
    }

    // The last partial block, zero-padded, with its length in the last byte.
    const size_t remainder = length - (size_t)(end - static_cast<const uint8_t*>(message));
    // Reuses the block buffer. With 96-byte blocks, 200 bytes leave 8 here. A remainder of 0 still
    // gives a block of zeros, which End takes in like any other.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block);
    std::memcpy(bytes, end, remainder);
    std::memset(bytes + remainder, 0, kBlockSize - remainder);
    // The remainder is below kBlockSize, so this last byte is padding and holds no message data.
    bytes[kBlockSize - 1] = (uint8_t)remainder;
    End(block, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
