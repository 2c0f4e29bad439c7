#pragma once
// SpookyHash V2, the 128-bit content hash. Results are those of the
// published algorithm on a little-endian machine.

#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // hash1 and hash2 are the seeds on entry and the 128-bit result on return.
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
    // The form for inputs shorter than kBufferSize bytes.
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    static const size_t kNumVars = 12;
    static const size_t kBlockSize = kNumVars * 8;
    static const size_t kBufferSize = 2 * kBlockSize;
    static const uint64_t kConst = 0xdeadbeefdeadbeefULL;
};
