/*
 * Wraps the LZ4 block functions, whose sizes are ints, behind the size_t interface. Each operation
 * checks its sizes before narrowing them, and the memory operations write the produced size back
 * only on success.
 */
#include "Runtime/Utilities/CompressionLz4.h"

#include <lz4.h>

namespace
{
// One below the largest int, so the casts below cannot turn a size negative.
constexpr size_t kMaxLz4Size = 0x7FFFFFFE;
}

size_t Lz4Compressor::CalculateCompressedBufferSize(size_t inputSize) const
{
    // Zero means the input is too large; otherwise the bound is slightly above the input, for
    // example 1019 for 1000 bytes.
    if (inputSize > kMaxLz4Size)
        return 0;
    return static_cast<size_t>(LZ4_compressBound(static_cast<int>(inputSize)));
}

bool Lz4Compressor::CompressMemory(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                                   CompressionLevel) const
{
    if (sourceSize > kMaxLz4Size || *destinationSize > kMaxLz4Size)
        return false;
    int produced = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                        static_cast<int>(sourceSize), static_cast<int>(*destinationSize));
    // The library returns zero when the result does not fit the destination.
    if (produced <= 0)
        return false;
    *destinationSize = static_cast<size_t>(produced);
    return true;
}

bool Lz4Decompressor::DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                       size_t* destinationSize) const
{
    if (*sourceSize > kMaxLz4Size || *destinationSize > kMaxLz4Size)
        return false;
    // The library reads only the given source bytes and writes only the given room,
    // whatever the block claims.
    int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                       static_cast<int>(*sourceSize), static_cast<int>(*destinationSize));
    // Negative results mean a malformed block or too little room; zero is also reported as
    // failure.
    if (produced <= 0)
        return false;
    *destinationSize = static_cast<size_t>(produced);
    return true;
}
